# Script mode: writes HEADER and SOURCE defining `const char SYMBOL[]` with the
# bytes of INPUT, NUL-terminated. Used by corvane_text_constant().
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
get_filename_component(input_name ${INPUT} NAME)
file(WRITE ${HEADER} "// Generated from ${input_name}; do not edit.\n#pragma once\nextern const char ${SYMBOL}[];\n")
file(WRITE ${SOURCE} "// Generated from ${input_name}; do not edit.\nextern const char ${SYMBOL}[];\nconst char ${SYMBOL}[] = {${bytes}'\\0'};\n")
