// A small static server for the page's checks, on 127.0.0.1 and a free port:
// the built site, the golden replays beside it (the check mode loads a
// replay from the page's folder), and per-test replacements of files.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import path from "node:path";

const kTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".mjs": "text/javascript",
  ".css": "text/css",
  ".json": "application/json",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".replay": "text/plain",
  ".ico": "image/x-icon",
  ".png": "image/png",
  ".webmanifest": "application/manifest+json",
};

// `replace` maps a path ("/zelvora.data") to a Buffer to serve instead, or
// to null for a 404.
export async function startServer({ siteDir, replayDir, replace = {} }) {
  const server = createServer(async (request, response) => {
    const url = new URL(request.url, "http://127.0.0.1");
    let name = decodeURIComponent(url.pathname);
    if (name === "/") name = "/index.html";
    const send = (status, body, type) => {
      response.writeHead(status, { "Content-Type": type, "Cache-Control": "no-store" });
      response.end(body);
    };
    if (name.includes("..") || name.includes("\0")) return send(400, "bad path", "text/plain");
    if (Object.hasOwn(replace, name)) {
      const body = replace[name];
      if (body === null) return send(404, "not found", "text/plain");
      return send(200, body, kTypes[path.extname(name)] || "application/octet-stream");
    }
    const dir = name.endsWith(".replay") ? replayDir : siteDir;
    try {
      const body = await readFile(path.join(dir, name));
      send(200, body, kTypes[path.extname(name)] || "application/octet-stream");
    } catch {
      send(404, "not found", "text/plain");
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  // Closing ends the connections still open too: a page of a context not yet
  // closed may be fetching a file, and a close that waited for it would wait
  // for good.
  const close = () => new Promise((resolve) => {
    server.close(resolve);
    server.closeAllConnections();
  });
  return { url: `http://127.0.0.1:${port}/`, close };
}
