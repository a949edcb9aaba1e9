// The native side of the page's cabinet checks: zelvora-cabinet and
// zelvora-cabinet-bot from the native release build, on 127.0.0.1, and
// zelvora-replay to play a cabinet's record back. Every wait is bounded in
// time; what a check decides, it decides from traces, records and hashes.
//
//   ZELVORA_NATIVE_BUILD   the native build holding them (default: build/release)
import { spawn, execFile } from "node:child_process";
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "../..");
export const nativeBuild = path.resolve(process.env.ZELVORA_NATIVE_BUILD || path.join(root, "build/release"));
export const tools = {
  server: path.join(nativeBuild, "server/zelvora-cabinet"),
  bot: path.join(nativeBuild, "server/zelvora-cabinet-bot"),
  replay: path.join(nativeBuild, "replay/zelvora-replay"),
};

export function missingTools() {
  return Object.values(tools).filter((file) => !existsSync(file));
}

// A fresh, empty folder.
export function workDir(base, name) {
  const dir = path.join(base, name);
  rmSync(dir, { recursive: true, force: true });
  mkdirSync(dir, { recursive: true });
  return dir;
}

// Polls `ready` (sync or async) every 25 ms for at most `timeoutMs`; throws
// with `what` when it never holds.
export async function waitFor(what, ready, timeoutMs) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    if (await ready()) return;
    if (Date.now() > end) throw new Error("timed out waiting for " + what);
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

// A child process with its output collected; `exited` resolves to its status.
function run(file, args) {
  const child = spawn(file, args, { stdio: ["ignore", "pipe", "pipe"] });
  const p = { child, out: "", err: "" };
  child.stdout.on("data", (d) => { p.out += d; });
  child.stderr.on("data", (d) => { p.err += d; });
  p.exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve(code ?? signal)));
  return p;
}

// The status within `timeoutMs`; a process still running then is killed.
export async function waitExit(p, timeoutMs) {
  let timer;
  const late = new Promise((resolve) => { timer = setTimeout(() => resolve("timeout"), timeoutMs); });
  const status = await Promise.race([p.exited, late]);
  clearTimeout(timer);
  if (status === "timeout") {
    p.child.kill("SIGKILL");
    await p.exited;
  }
  return status;
}

// zelvora-cabinet on a free port with one cabinet, fast ticks and `extra`.
export async function startCabinetServer(dir, extra = []) {
  const state = path.join(dir, "state");
  const p = run(tools.server, ["--listen", "127.0.0.1", "--port", "0", "--cabinets", "1",
                               "--state", state, ...extra]);
  await waitFor("the cabinet server to listen", () => {
    if (p.child.exitCode !== null) throw new Error("zelvora-cabinet exited: " + p.err);
    return /^listening \S+ \d+$/m.test(p.out) && /^cabinet \S+$/m.test(p.out);
  }, 15000);
  p.port = Number(p.out.match(/^listening \S+ (\d+)$/m)[1]);
  p.code = p.out.match(/^cabinet (\S+)$/m)[1];
  p.state = state;
  p.address = `ws://127.0.0.1:${p.port}/${p.code}`;
  return p;
}

// SIGTERM, and the status (0 when it stopped cleanly).
export async function stopCabinetServer(p) {
  p.child.kill("SIGTERM");
  return waitExit(p, 20000);
}

export function startBot(server, args) {
  return run(tools.bot, ["--connect", `127.0.0.1:${server.port}`, "--cabinet", server.code, ...args]);
}

// A trace in zelvora-cabinet-bot's form (the page keeps the same lines):
// tick -> { credits, medals: [n or null per station], hash }, and the lines
// about the client itself.
export function parseTrace(lines) {
  const t = { ticks: new Map(), welcome: null, seated: [], left: [], resyncs: 0 };
  for (const line of lines) {
    const tick = line.match(/^(\d+) credits=(\d+) medals=(\S+)(?: hash=([0-9a-f]{16}))?$/);
    if (tick) {
      t.ticks.set(Number(tick[1]), {
        credits: Number(tick[2]),
        medals: tick[3].split(",").map((m) => (m === "-" ? null : Number(m))),
        hash: tick[4] || "",
      });
      continue;
    }
    const field = (name) => (line.match(new RegExp(name + "=(\\S+)")) || [])[1];
    if (line.startsWith("welcome ")) t.welcome = { player: field("player"), station: field("station"), tick: Number(field("tick")) };
    else if (line.startsWith("seated ")) t.seated.push({ station: Number(field("station")), medals: Number(field("medals")), tick: Number(field("tick")) });
    else if (line.startsWith("left ")) t.left.push({ medals: Number(field("medals")), tick: Number(field("tick")) });
    else if (line.startsWith("resync ")) t.resyncs++;
  }
  return t;
}

export function readTraceFile(file) {
  return parseTrace(existsSync(file) ? readFileSync(file, "utf8").split("\n") : []);
}

// The cabinet's play records, oldest first.
export function recordFiles(state) {
  const dir = path.join(state, "records");
  const tickOf = (name) => Number(path.basename(name, ".record").split("-")[1]);
  return readdirSync(dir).filter((n) => n.endsWith(".record")).map((n) => path.join(dir, n))
    .sort((a, b) => tickOf(a) - tickOf(b));
}

// The record's inputs: [{ tick, kind, station, player, medals, chute }].
export function recordInputs(file) {
  const inputs = [];
  for (const line of readFileSync(file, "utf8").split("\n")) {
    const m = line.match(/^(\d+) (seat|leave|key|refill)(?: (.*))?$/);
    if (!m) continue;
    const words = (m[3] || "").split(" ");
    const input = { tick: Number(m[1]), kind: m[2], station: Number(words[0]) };
    if (m[2] === "seat") { input.player = words[1]; input.medals = Number(words[2]); }
    if (m[2] === "refill") input.medals = Number(words[1]);
    if (m[2] === "key") input.chute = words[1];
    inputs.push(input);
  }
  return inputs;
}

// The record played back by zelvora-replay --record: tick -> { hash, medals }
// at every tick, and the server's own "# hash TICK HASH" checks in it.
export async function replayRecord(file) {
  const out = await new Promise((resolve, reject) => {
    execFile(tools.replay, ["--record", file, "--trace"], { maxBuffer: 1 << 28, timeout: 120000 },
             (error, stdout, stderr) => (error ? reject(new Error(stderr || error.message)) : resolve(stdout)));
  });
  const ticks = new Map();
  for (const line of out.split("\n")) {
    if (!line.startsWith("cabinet ")) continue;
    const field = (name) => (line.match(new RegExp(" " + name + "=(\\S+)")) || [])[1];
    ticks.set(Number(field("tick")), { hash: field("hash"), medals: field("medals") });
  }
  const serverHashes = new Map();
  for (const line of readFileSync(file, "utf8").split("\n")) {
    const m = line.match(/^# hash (\d+) ([0-9a-f]+)/);
    if (m) serverHashes.set(Number(m[1]), m[2]);
  }
  return { ticks, serverHashes };
}
