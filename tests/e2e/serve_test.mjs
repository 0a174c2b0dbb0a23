// scripts/serve-web as a browser and a hostile page meet it: bad addresses,
// links out of the folder (also one swapped in while the server looks),
// requests for another host name, a port in use.
//   node tests/web/serve_test.mjs

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

const serveWeb = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'scripts', 'serve-web');
const work = mkdtempSync(join(tmpdir(), 'wello-serve-test-'));
const site = join(work, 'site');
const outside = join(work, 'outside');

// A served folder with links in it: to a file and a folder beside it, and
// to a file of its own.
mkdirSync(site);
mkdirSync(outside);
writeFileSync(join(site, 'index.html'), '<p>the page</p>\n');
writeFileSync(join(site, 'inside.txt'), 'inside\n');
writeFileSync(join(outside, 'secret.txt'), 'secret\n');
symlinkSync(join(outside, 'secret.txt'), join(site, 'secret-link.txt'));
symlinkSync(outside, join(site, 'outside-folder'));
symlinkSync(join(site, 'inside.txt'), join(site, 'inside-link.txt'));

// Starts serve-web and waits for the address it prints.
function startServer(args) {
  const child = spawn(serveWeb, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  const result = { child, stderr: '' };
  child.stderr.on('data', chunk => { result.stderr += chunk; });
  result.exited = new Promise(resolve => child.once('exit', status => resolve(status)));
  result.address = new Promise((resolve, reject) => {
    let stdout = '';
    child.stdout.on('data', chunk => {
      stdout += chunk;
      const address = stdout.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
      if (address) resolve({ url: address[0], port: Number(address[1]) });
    });
    child.once('exit', status => reject(new Error(`serve-web ended with status ${status}: ${result.stderr}`)));
  });
  return result;
}

// A request as it goes on the wire: the path as written, not normalised, and
// the Host header as given (none when null; HTTP/1.0 allows that; one line
// for each of an array's).
function request(port, path, host = `127.0.0.1:${port}`) {
  const hosts = host === null ? [] : [host].flat();
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1', () => {
      socket.write(`GET ${path} HTTP/1.0\r\n${hosts.map(name => `Host: ${name}\r\n`).join('')}\r\n`);
    });
    let reply = '';
    socket.on('data', chunk => { reply += chunk; });
    socket.on('error', reject);
    socket.on('end', () => {
      const status = reply.match(/^HTTP\/1\.[01] (\d+)/);
      resolve({ status: status ? Number(status[1]) : 0, body: reply.slice(reply.indexOf('\r\n\r\n') + 4) });
    });
  });
}

let server;
let port;

before(async () => {
  server = startServer(['--port', '0', site]);
  ({ port } = await server.address);
});

after(async () => {
  server?.child.kill();
  rmSync(work, { recursive: true, force: true });
});

test('a bad address gets 400, and the server goes on answering', async () => {
  for (const path of ['/%00', '/index.html%00', '/folder%00/index.html', '/inside.txt%00.html', '/%E0%A4%A']) {
    assert.equal((await request(port, path)).status, 400, path);
    const page = await request(port, '/');
    assert.equal(page.status, 200, `after ${path}`);
    assert.equal(page.body, '<p>the page</p>\n');
  }
});

test('only files that really lie inside the folder are served', async () => {
  const cases = [
    ['/inside.txt', 200, 'inside\n'],
    ['/inside-link.txt', 200, 'inside\n'],
    ['/secret-link.txt', 404],
    ['/outside-folder/secret.txt', 404],
    ['/../outside/secret.txt', 404],
    ['/%2e%2e/outside/secret.txt', 404],
    ['/outside-folder/', 404],
  ];
  for (const [path, status, body] of cases) {
    const reply = await request(port, path);
    assert.equal(reply.status, status, path);
    assert.doesNotMatch(reply.body, /secret/, path);
    if (body !== undefined) assert.equal(reply.body, body, path);
  }
});

test('only requests for this machine by 127.0.0.1 or localhost are answered', async () => {
  const cases = [
    [`127.0.0.1:${port}`, 200],
    [`localhost:${port}`, 200],
    ['LocalHost', 200],
    [`evil.example:${port}`, 421],
    [`localhost.evil.example:${port}`, 421],
    [`127.0.0.1.evil.example:${port}`, 421],
    ['', 421],
    [null, 421],
    // The first of two is not taken for the request's.
    [[`127.0.0.1:${port}`, `127.0.0.1:${port}`], 400],
    [[`localhost:${port}`, `evil.example:${port}`], 400],
    [[`evil.example:${port}`, `localhost:${port}`], 400],
  ];
  for (const [host, status] of cases) {
    const reply = await request(port, '/index.html', host);
    assert.equal(reply.status, status, `Host: ${host}`);
    assert.equal(reply.body.includes('the page'), status === 200, `Host: ${host}`);
  }
});

test('an address that names a host names this machine, or gets 400', async () => {
  const cases = [
    [`http://127.0.0.1:${port}/index.html`, 200],
    ['http://LOCALHOST/index.html', 200],
    [`http://evil.example:${port}/index.html`, 400],
    ['http://localhost.evil.example/index.html', 400],
    ['http://user@localhost/index.html', 400],
    [`https://127.0.0.1:${port}/index.html`, 400],
    ['//evil.example/index.html', 400],
    [`127.0.0.1:${port}`, 400],
  ];
  for (const [target, status] of cases) {
    const reply = await request(port, target);
    assert.equal(reply.status, status, target);
    assert.equal(reply.body.includes('the page'), status === 200, target);
  }
});

test('a name swapped between a file and a link out of the folder never serves what lies outside', {
  timeout: 40000,
}, async () => {
  // A second process swaps the name as fast as it can, so that it changes
  // between any two steps of the server's; each swap is one rename, so the
  // name always stands for one or the other.
  const swapped = join(site, 'swapped.txt');
  const swapper = spawn(process.execPath, ['-e', `
    const fs = require('node:fs');
    const [name, outside] = process.argv.slice(1);
    fs.writeFileSync(name, 'inside\\n');
    process.stdout.write('swapping\\n');
    for (;;) {
      fs.symlinkSync(outside, name + '.link');
      fs.renameSync(name + '.link', name);
      fs.writeFileSync(name + '.file', 'inside\\n');
      fs.renameSync(name + '.file', name);
    }`, swapped, join(outside, 'secret.txt')], { stdio: ['ignore', 'pipe', 'inherit'] });
  try {
    await new Promise((resolve, reject) => {
      swapper.stdout.once('data', resolve);
      swapper.once('exit', status => reject(new Error(`the swapping process ended with status ${status}`)));
    });
    const seen = { served: 0, refused: 0 };
    const kRequests = 3000;
    const kAtOnce = 8;
    let next = 0;
    const client = async () => {
      while (next < kRequests) {
        ++next;
        const reply = await request(port, '/swapped.txt');
        assert.doesNotMatch(reply.body, /secret/);
        assert.ok(reply.status === 404 || (reply.status === 200 && reply.body === 'inside\n'), `${reply.status}`);
        ++seen[reply.status === 200 ? 'served' : 'refused'];
      }
    };
    await Promise.all(Array.from({ length: kAtOnce }, client));
    // The name was swapped while the requests ran: both of its meanings met.
    assert.ok(seen.served > 0 && seen.refused > 0, JSON.stringify(seen));
  } finally {
    swapper.kill();
  }
});

test('a port in use is said so in one line, and the next free one is served on', async () => {
  const holder = net.createServer();
  await new Promise(resolve => holder.listen(0, '127.0.0.1', resolve));
  const busy = holder.address().port;
  const second = startServer(['--port', String(busy), site]);
  try {
    const { port: chosen } = await second.address;
    assert.ok(chosen > busy, `served on ${chosen}, after ${busy}`);
    assert.equal((await request(chosen, '/')).status, 200);
    assert.equal(second.stderr, `serve-web: port ${busy} is in use; serving on ${chosen} instead\n`);
  } finally {
    second.child.kill();
    holder.close();
  }
});
