#ifndef BASE_NO_DESTRUCTOR_H_
#define BASE_NO_DESTRUCTOR_H_

// Process-lifetime objects: made once, never destroyed.
//
// A static object is destroyed while the process exits, and code still runs
// then: threads the process does not join (a scheduler's worker, a thread
// sending a channel reply) and other exit-time code (destructors of statics
// in other files, atexit handlers) may still reach it. An object such code can
// reach must therefore outlive static destruction, so it is never destroyed;
// the system takes its memory back when the process ends. NoDestructor<T>
// holds such an object: it constructs T in place in storage of its own, and
// its own destructor is trivial, so nothing is registered to run at exit.
//
// Declare it as a function-local static, so that the object is made on first
// use, by whichever thread or static initialiser comes first (the language
// makes that first use thread-safe):
//
//   Registry& GetRegistry() {
//     static base::NoDestructor<Registry> registry;
//     return *registry;
//   }
//
// Making the holder allocates nothing beyond what T's constructor allocates.
// A class whose constructor is private names base::NoDestructor<T> its
// friend. Header-only, depends on nothing of the tree: every library may use
// it.

#include <new>
#include <utility>

namespace base {

template <typename T>
class NoDestructor {
 public:
  // Constructs the object from `args`.
  template <typename... Args>
  explicit NoDestructor(Args&&... args) {
    ::new (static_cast<void*>(storage_)) T(std::forward<Args>(args)...);
  }

  NoDestructor(const NoDestructor&) = delete;
  NoDestructor& operator=(const NoDestructor&) = delete;

  // Leaves the object alone: T's destructor never runs.
  ~NoDestructor() = default;

  T* get() { return std::launder(reinterpret_cast<T*>(storage_)); }
  const T* get() const { return std::launder(reinterpret_cast<const T*>(storage_)); }
  T& operator*() { return *get(); }
  const T& operator*() const { return *get(); }
  T* operator->() { return get(); }
  const T* operator->() const { return get(); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace base

#endif  // BASE_NO_DESTRUCTOR_H_
