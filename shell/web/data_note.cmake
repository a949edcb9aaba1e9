# Writes the size and SHA-256 of the page's data file as JSON.
file(SIZE ${DATA} size)
file(SHA256 ${DATA} digest)
file(WRITE ${OUT} "{\"size\": ${size}, \"sha256\": \"${digest}\"}\n")
