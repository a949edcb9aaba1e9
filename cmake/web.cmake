# The browser build (Emscripten). Each repeated flag is one "SHELL:" option,
# so that CMake does not merge the repeated "-s" of several flags into one.
add_link_options("SHELL:-s ALLOW_MEMORY_GROWTH=1")
# WebAssembly SIMD (every current browser and node has it) lets the compiler
# vectorise the sprite blit and the frame clear, as SSE2 does natively.
add_compile_options(-msimd128)
# Programs run under node as build tools and tests (the asset generator,
# zelvora-replay) see the real file system.
set(ZELVORA_NODE_TOOL_FLAGS "SHELL:-s NODERAWFS=1" "SHELL:-s EXIT_RUNTIME=1"
    "SHELL:-s ENVIRONMENT=node")
