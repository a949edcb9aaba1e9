// Serves the browser program's site on 127.0.0.1 and prints its address.
//   node tools/web/serve.mjs SITE_DIR [PORT]   (PORT 0 or taken: any free port)
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import path from "node:path";

const kTypes = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css",
  ".json": "application/json", ".wasm": "application/wasm", ".data": "application/octet-stream",
  ".replay": "text/plain", ".ico": "image/x-icon", ".png": "image/png",
  ".webmanifest": "application/manifest+json",
};
const [siteArg, portArg = "8000"] = process.argv.slice(2);
if (!siteArg || !/^\d{1,5}$/.test(portArg)) {
  console.error("usage: node tools/web/serve.mjs SITE_DIR [PORT]");
  process.exit(2);
}
const site = path.resolve(siteArg);

const server = createServer(async (request, response) => {
  let name = decodeURIComponent(new URL(request.url, "http://127.0.0.1").pathname);
  if (name.endsWith("/")) name += "index.html";
  const file = path.join(site, path.normalize(name));
  if (!file.startsWith(site + path.sep)) {
    response.writeHead(400).end("bad path");
    return;
  }
  try {
    const body = await readFile(file);
    response.writeHead(200, { "Content-Type": kTypes[path.extname(file)] || "application/octet-stream" });
    response.end(body);
  } catch {
    response.writeHead(404, { "Content-Type": "text/plain" }).end("not found");
  }
});

function listen(port) {
  server.once("error", (e) => {
    if (e.code === "EADDRINUSE" && port !== 0) return listen(0);
    console.error(`serve: cannot listen on 127.0.0.1:${port}: ${e.message}`);
    process.exit(1);
  });
  server.listen(port, "127.0.0.1", () => {
    console.log(`Zelvora is served at http://127.0.0.1:${server.address().port}/ (Ctrl+C stops it)`);
  });
}
listen(Number(portArg));
