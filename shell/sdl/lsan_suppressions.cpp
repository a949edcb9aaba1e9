// What LeakSanitizer should not report in the sanitizer build of the game:
// memory that system libraries hold until exit on purpose. Only libraries
// outside this project are named, so a leak in the game's own code is still
// reported, and a clean exit exits 0.
#if defined(__SANITIZE_ADDRESS__)
#define ZELVORA_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELVORA_LSAN 1
#endif
#endif

#if defined(ZELVORA_LSAN)

// D-Bus keeps the connection SDL opens (for the screen saver and input
// methods) and its message buffers for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}

// The suppressions above are expected on every run; listing them at exit
// would only add noise to stderr.
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}

// SDL unloads the GL library when the window closes, and the GL library its
// driver (Mesa's *_dri.so). The driver's globals still point at what it
// allocated, but once it is unmapped LeakSanitizer no longer sees them, so
// that memory is reported as leaked, with stacks in an "<unknown module>"
// that no suppression can name. Libraries stay loaded in this build: the
// check then sees every library's globals and names every frame.
extern "C" int dlclose(void*) {
  return 0;
}

#endif
