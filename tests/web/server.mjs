// A static file server for a staged page on 127.0.0.1, on a free port. Files
// named in `missing` answer 404 as if they had not been uploaded; those in
// `truncated` come as their first half, as if cut short on the way.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
};

export function servePage(root, { missing = [], truncated = [] } = {}) {
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    let name = decodeURIComponent(url.pathname);
    if (name === '/') name = '/index.html';
    const file = path.join(root, path.normalize(name));
    if (missing.includes(name) || !file.startsWith(root + path.sep) || !fs.existsSync(file) ||
        !fs.statSync(file).isFile()) {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('Not Found');
      return;
    }
    const size = fs.statSync(file).size;
    const length = truncated.includes(name) ? Math.floor(size / 2) : size;
    response.writeHead(200, {
      'Content-Type': types[path.extname(file)] || 'application/octet-stream',
      'Content-Length': length,
      'Cache-Control': 'no-cache',
    });
    fs.createReadStream(file, { start: 0, end: Math.max(0, length - 1) }).pipe(response);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}
