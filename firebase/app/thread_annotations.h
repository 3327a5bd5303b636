#ifndef FIREBASE_APP_THREAD_ANNOTATIONS_H_
#define FIREBASE_APP_THREAD_ANNOTATIONS_H_

// Lock rules the compiler checks: clang's thread-safety analysis
// (-Wthread-safety, on in every clang build of this tree) reports an access
// to a guarded member without its lock, a call of a function that needs a
// lock without it, and a lock taken twice or not released in one function.
// The macros expand to nothing where the attributes are unknown (gcc, so
// also the Windows build), which then checks nothing.
//
// The analysis looks at one function at a time and knows nothing of lock
// modes: it treats every Mutex as non-recursive. A function that runs with a
// recursive lock already held therefore says REQUIRES rather than taking the
// lock again. A process-wide lock reached through an accessor is named by the
// call (GUARDED_BY(LogLock())). Not checked: constructors and destructors, a
// pointer or reference to guarded data used after the lock is released, and
// a guarded array handed to a function (decayed to a pointer).

#if defined(__clang__)
#if __has_attribute(capability)
#define FIREBASE_THREAD_ANNOTATION(attribute) __attribute__((attribute))
#endif
#endif
#ifndef FIREBASE_THREAD_ANNOTATION
#define FIREBASE_THREAD_ANNOTATION(attribute)
#endif

// On a class: its objects are locks.
#define CAPABILITY(name) FIREBASE_THREAD_ANNOTATION(capability(name))
// On a class: its objects hold a lock for their lifetime.
#define SCOPED_CAPABILITY FIREBASE_THREAD_ANNOTATION(scoped_lockable)
// On a data member or global: read and written only with the lock held.
#define GUARDED_BY(lock) FIREBASE_THREAD_ANNOTATION(guarded_by(lock))
// On a function: its caller holds the locks.
#define REQUIRES(...) FIREBASE_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
// On a function: it takes the locks (this object when none is named) and
// returns with them held.
#define ACQUIRE(...) FIREBASE_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
// On a function: it releases the locks (this object when none is named).
#define RELEASE(...) FIREBASE_THREAD_ANNOTATION(release_capability(__VA_ARGS__))

#endif  // FIREBASE_APP_THREAD_ANNOTATIONS_H_
