// A static file server on 127.0.0.1 for the element's tests and the demo: each URL prefix maps
// to a folder; nothing outside the folders is served. A missing file is a 404, as a load expects.
import { createServer } from "node:http";
import { readFile, stat } from "node:fs/promises";
import { extname, join, normalize, resolve, sep } from "node:path";

const kTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".mjs": "text/javascript",
  ".wasm": "application/wasm",
  ".wav": "audio/wav",
  ".mp3": "audio/mpeg",
  ".png": "image/png",
};

// roots: { "/": "/path/to/build/web", "/fixture/": "/tmp/..." }. Resolves to { url, close }.
export function serve(roots, port = 0) {
  const prefixes = Object.keys(roots).sort((a, b) => b.length - a.length);
  const server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url, "http://127.0.0.1").pathname);
    const prefix = prefixes.find((p) => path.startsWith(p));
    const root = prefix && resolve(roots[prefix]);
    const file = root && normalize(join(root, path.slice(prefix.length) || "index.html"));
    // The headers a cross-origin-isolated page needs; the element works without them too.
    res.setHeader("Cross-Origin-Opener-Policy", "same-origin");
    res.setHeader("Cross-Origin-Embedder-Policy", "require-corp");
    res.setHeader("Cache-Control", "no-store");
    try {
      if (!file || !(file === root || file.startsWith(root + sep))) throw new Error("outside");
      if (!(await stat(file)).isFile()) throw new Error("not a file");
      const body = await readFile(file);
      res.writeHead(200, {
        "Content-Type": kTypes[extname(file)] || "application/octet-stream",
        "Content-Length": body.length,
      });
      res.end(body);
    } catch {
      res.writeHead(404);
      res.end();
    }
  });
  return new Promise((resolve) =>
    server.listen(port, "127.0.0.1", () =>
      resolve({
        url: `http://127.0.0.1:${server.address().port}`,
        close: () => new Promise((r) => server.close(r)),
      }),
    ),
  );
}

// `node tests/web/server.mjs [PORT]`: the demo page of build/web at http://127.0.0.1:PORT/.
if (import.meta.url === `file://${process.argv[1]}`) {
  const web = new URL("../../build/web/", import.meta.url).pathname;
  const { url } = await serve({ "/": web }, Number(process.argv[2] || 8000));
  console.log(`serving ${web} at ${url}/ (Ctrl-C ends it)`);
}
