# Writes the size and SHA-256 of the page's data file and of its wasm module
# as JSON: the page checks both before it starts the module.
file(SIZE ${DATA} size)
file(SHA256 ${DATA} digest)
file(SIZE ${WASM} wasm_size)
file(SHA256 ${WASM} wasm_digest)
file(WRITE ${OUT} "{\"size\": ${size}, \"sha256\": \"${digest}\", "
                  "\"wasm\": {\"size\": ${wasm_size}, \"sha256\": \"${wasm_digest}\"}}\n")
