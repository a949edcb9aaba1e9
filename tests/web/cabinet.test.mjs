// The page at a shared cabinet (index.html?cabinet=ws://HOST:PORT/CODE), in
// Chromium, against zelvora-cabinet and its bots from the native build on
// 127.0.0.1 with fast ticks: pages and bots play one machine in step with
// the server (every hash the server's, the record replaying to the same
// hashes, the medals adding up at every tick); a page comes back with its
// token to its medals, a late page catches up from the welcome, and a wrong
// code shows the server's refusal. Everything is decided from the clients'
// traces (the page keeps the bot's trace with &trace=1), the record and the
// server's log, never from how long something took.
//
//   ZELVORA_WEB_BUILD      the web build (default: build/web of this checkout)
//   ZELVORA_NATIVE_BUILD   the native build with the server, bot and runner
//                          (default: build/release; ./test builds it first)
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { startServer } from "./site_server.mjs";
import {
  missingTools, parseTrace, readTraceFile, recordFiles, recordInputs, replayRecord, startBot,
  startCabinetServer, stopCabinetServer, waitExit, waitFor, workDir,
} from "./cabinet_harness.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "../..");
const build = path.resolve(process.env.ZELVORA_WEB_BUILD || path.join(root, "build/web"));
const siteDir = path.join(build, "site");
const work = path.join(build, "cabinet-tests");
const shots = process.env.ZELVORA_SHOTS || path.join(build, "screenshots");
mkdirSync(shots, { recursive: true });
const kNewPlayerMedals = 10;
const kFast = ["--tick-ms", "20"];

let browser;
let site;

before(async () => {
  const missing = missingTools();
  if (missing.length > 0) {
    throw new Error("the native build lacks " + missing.join(", ") +
                    " (build the release preset, or set ZELVORA_NATIVE_BUILD)");
  }
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    args: ["--no-sandbox", "--mute-audio"],
  });
  site = await startServer({ siteDir, replayDir: siteDir });
});

after(async () => {
  await browser?.close();
  await site?.close();
});

const siteOrigin = () => new URL(site.url).origin;

// A page at the cabinet in a context of its own (its own local storage,
// which keeps the token) unless `context` is given, loaded from `base` (the
// test's page server unless given).
async function openCabinetPage(t, address, { watch = false, context, base } = {}) {
  if (!context) {
    context = await browser.newContext({ viewport: { width: 800, height: 900 } });
    t.after(() => context.close());
  }
  const page = await context.newPage();
  const problems = [];
  page.on("pageerror", (e) => problems.push(e.message));
  const query = "?cabinet=" + encodeURIComponent(address) + (watch ? "&watch=1" : "") + "&trace=1";
  await page.goto((base ?? site.url) + query);
  await page.waitForFunction(() => window.zelvoraPage && window.zelvoraPage.cabinet &&
                                   window.zelvoraPage.cabinet.state !== "connecting", null,
                             { timeout: 30000 });
  return { page, context, problems };
}

// The page's cabinet state and the text above its machine, read together:
// the page updates both in one frame and runs on between two reads.
const cabinetOf = (page) => page.evaluate(() => {
  const c = window.zelvoraPage.cabinet;
  return { ...c, trace: undefined, hud: document.getElementById("medals").textContent };
});
const pageTrace = async (page) => parseTrace(await page.evaluate(() => window.zelvoraPage.cabinet.trace));
const hudText = (page) => page.textContent("#medals");

// Presses the page's chutes by every way it has (keys, the chute buttons,
// taps on either half of the machine) until `stop()` says so.
async function pressChutes(page, seed, stop) {
  let random = seed;
  const next = (n) => { random = (random * 1103515245 + 12345) % 2147483648; return (random >> 16) % n; };
  const box = await page.locator("#screen").boundingBox();
  const presses = { left: 0, right: 0 };
  while (!stop()) {
    const left = next(2) === 0;
    switch (next(3)) {
      case 0: await page.keyboard.press(left ? "ArrowLeft" : "ArrowRight"); break;
      case 1: await page.click(left ? "#drop-left" : "#drop-right"); break;
      default: await page.mouse.click(box.x + box.width * (left ? 0.25 : 0.75), box.y + box.height / 2);
    }
    presses[left ? "left" : "right"]++;
    await page.waitForTimeout(30 + next(120));  // a player's pace, not a check
  }
  return presses;
}

// At every tick of `trace`: the stations' medals add up to the machine's
// credits, and each hash is the replayed record's. Returns the checks made.
function expectInStep(trace, replayed, name) {
  let checks = 0;
  for (const [tick, t] of trace.ticks) {
    const sum = t.medals.reduce((a, m) => a + (m ?? 0), 0);
    assert.equal(sum, t.credits, `${name} tick ${tick}: the medals do not add up to the credits`);
    const r = replayed.ticks.get(tick);
    if (r === undefined) continue;  // past the record's end
    assert.equal(t.medals.map((m) => (m === null ? "-" : String(m))).join(","), r.medals,
                 `${name} tick ${tick}: medals`);
    if (t.hash === "") continue;
    assert.equal(t.hash, r.hash, `${name} tick ${tick}: hash`);
    checks++;
  }
  assert.ok(checks > 0, `${name}: no hash was checked`);
  return checks;
}

function expectRecordReplays(replayed) {
  assert.ok(replayed.serverHashes.size > 0, "the record holds no hash of the server's");
  for (const [tick, hash] of replayed.serverHashes) {
    assert.equal(replayed.ticks.get(tick)?.hash, hash, `the replayed record at tick ${tick}`);
  }
}

// The ticks a trace ran, one after another with none missed.
function expectEveryTick(trace, name) {
  const ticks = [...trace.ticks.keys()];
  assert.ok(ticks.length > 0, `${name} ran no tick`);
  for (let i = 1; i < ticks.length; i++) assert.equal(ticks[i], ticks[i - 1] + 1, `${name}: a tick missed`);
}

function expectNoMismatch(server) {
  assert.doesNotMatch(server.err, /out of step/, "a client was out of step");
  assert.match(server.out, /mismatches=0 /, server.out);
}

describe("the page at a cabinet", () => {
  test("eight stations (six bots, two pages) and two watchers play 3000 ticks in step", async (t) => {
    const began = Date.now();
    const dir = workDir(work, "eight");
    // The pages come from the cabinet server itself, as friends get them from
    // ./play --cabinet: page and socket share one origin, with no origin allowed
    // beyond the server's own.
    const server = await startCabinetServer(dir, [...kFast, "--web", siteDir]);
    t.after(() => server.child.kill("SIGKILL"));
    const kTicks = 3000;
    const bots = [];
    for (let i = 0; i < 6; i++) {
      bots.push(startBot(server, ["--seed", String(i + 1), "--ticks", String(kTicks), "--key-percent", "20",
                                  "--trace", path.join(dir, `bot${i}.trace`), "--timeout-ms", "150000"]));
    }
    for (let i = 0; i < 2; i++) {
      bots.push(startBot(server, ["--watch", "--ticks", String(kTicks), "--trace",
                                  path.join(dir, `watcher${i}.trace`), "--timeout-ms", "150000"]));
    }
    const pages = [];
    const served = `http://127.0.0.1:${server.port}/`;
    for (let i = 0; i < 2; i++) pages.push((await openCabinetPage(t, server.address, { base: served })).page);
    for (const page of pages) {
      await page.waitForFunction(() => window.zelvoraPage.cabinet.station >= 0, null, { timeout: 30000 });
    }
    await pages[0].waitForFunction(() => window.zelvoraPage.cabinet.medals > 0 &&
                                          window.zelvoraPage.cabinet.tick > 0);
    await pages[0].screenshot({ path: path.join(shots, "cabinet-joined.png") });
    let stop = false;
    const pressing = pages.map((page, i) => pressChutes(page, 7 + i, () => stop));
    // A watcher joins late, halfway through, and goes on from the welcome's
    // cabinet to the end.
    const watcherTick = () => Math.max(-1, ...readTraceFile(path.join(dir, "watcher0.trace")).ticks.keys());
    await waitFor("the cabinet to reach tick 1500", () => watcherTick() >= 1500, 120000);
    bots.push(startBot(server, ["--watch", "--ticks", "1000", "--trace", path.join(dir, "late.trace"),
                                "--timeout-ms", "150000"]));
    const statuses = await Promise.all(bots.map((bot) => waitExit(bot, 150000)));
    bots.forEach((bot, i) => assert.equal(statuses[i], 0, `bot ${i}: ${bot.err}`));
    const lastTick = Math.max(...bots.slice(0, 8).map((_, i) => {
      const trace = readTraceFile(path.join(dir, i < 6 ? `bot${i}.trace` : `watcher${i - 6}.trace`));
      return Math.max(...trace.ticks.keys());
    }));
    // The pages run on until they have passed every bot's last tick.
    for (const page of pages) {
      await page.waitForFunction((tick) => window.zelvoraPage.cabinet.tick >= tick, lastTick,
                                 { timeout: 30000, polling: 50 });
    }
    stop = true;
    const presses = await Promise.all(pressing);
    // The last presses reach the server well within 50 ticks.
    for (const page of pages) {
      await page.waitForFunction((tick) => window.zelvoraPage.cabinet.tick >= tick, lastTick + 50,
                                 { timeout: 30000, polling: 50 });
    }
    await pages[0].screenshot({ path: path.join(shots, "cabinet-station.png") });
    const pageStates = await Promise.all(pages.map(cabinetOf));
    const pageTraces = await Promise.all(pages.map(pageTrace));
    assert.equal(await stopCabinetServer(server), 0, server.err);
    expectNoMismatch(server);

    const records = recordFiles(server.state);
    assert.equal(records.length, 1);
    const replayed = await replayRecord(records[0]);
    expectRecordReplays(replayed);
    const traces = [];
    for (let i = 0; i < 6; i++) traces.push([`bot ${i}`, readTraceFile(path.join(dir, `bot${i}.trace`))]);
    for (let i = 0; i < 2; i++) traces.push([`watcher ${i}`, readTraceFile(path.join(dir, `watcher${i}.trace`))]);
    pageTraces.forEach((trace, i) => traces.push([`page ${i}`, trace]));
    const late = readTraceFile(path.join(dir, "late.trace"));
    assert.ok(late.welcome.tick >= 1500, `the late watcher joined at tick ${late.welcome.tick}`);
    traces.push(["late watcher", late]);
    for (const [name, trace] of traces) {
      expectInStep(trace, replayed, name);
      expectEveryTick(trace, name);
      assert.equal(trace.resyncs, 0, name);
    }
    // Tick by tick, the pages saw what the bots saw.
    const reference = traces[6][1];
    for (const [name, trace] of traces.slice(8, 10)) {
      let compared = 0;
      for (const [tick, line] of trace.ticks) {
        const other = reference.ticks.get(tick);
        if (other === undefined) continue;
        assert.deepEqual(line, other, `${name} and watcher 0 at tick ${tick}`);
        compared++;
      }
      assert.ok(compared > kTicks * 0.9, `${name} shares only ${compared} ticks with watcher 0`);
    }
    // Every station is taken, each once, by a new player with its medals.
    const stations = traces.slice(0, 6).map(([, trace]) => trace.seated[0]?.station)
      .concat(pageStates.map((s) => s.station)).sort();
    assert.deepEqual(stations, [0, 1, 2, 3, 4, 5, 6, 7]);
    const inputs = recordInputs(records[0]);
    const seats = inputs.filter((i) => i.kind === "seat");
    assert.equal(seats.length, 8);
    for (const seat of seats) assert.equal(seat.medals, kNewPlayerMedals);
    assert.equal(inputs.filter((i) => i.kind === "leave").length, 0);
    // Stations that ran out got their service medals, and the sums above
    // held across them.
    assert.ok(inputs.some((i) => i.kind === "refill"), "no station was refilled");
    // The pages' presses reached the cabinet as their own stations' keys,
    // and each page shows its station and medals as the cabinet has them.
    pageStates.forEach((s, i) => {
      assert.ok(presses[i].left > 0 && presses[i].right > 0);
      assert.deepEqual(s.keysSent, presses[i], `page ${i}: every press, and only those, went out`);
      const keys = (chute) => inputs.filter((input) => input.kind === "key" && input.station === s.station &&
                                                       input.chute === chute).length;
      assert.deepEqual({ left: keys("left"), right: keys("right") }, presses[i],
                       `page ${i}: the record holds its station's presses`);
      const last = pageTraces[i].ticks.get(s.tick);
      assert.equal(s.medals, last.medals[s.station]);
      assert.equal(s.hud, `Station ${s.station + 1} \u00b7 ${s.medals} medal${s.medals === 1 ? "" : "s"}`);
    });
    t.diagnostic(`ran in ${((Date.now() - began) / 1000).toFixed(1)} s`);
  });

  test("a page comes back to its medals, a late page catches up, a wrong code is refused", async (t) => {
    const dir = workDir(work, "again");
    const server = await startCabinetServer(dir, [...kFast, "--seat-grace-ticks", "5",
                                                  "--allow-origin", siteOrigin()]);
    t.after(() => server.child.kill("SIGKILL"));
    const watcher = startBot(server, ["--watch", "--ticks", "100000", "--trace",
                                      path.join(dir, "watcher.trace"), "--timeout-ms", "120000"]);
    t.after(() => watcher.child.kill("SIGKILL"));
    const watcherTrace = () => readTraceFile(path.join(dir, "watcher.trace"));
    const watcherTick = () => Math.max(-1, ...watcherTrace().ticks.keys());

    // A wrong code: the server's refusal, and the way to try again.
    const wrong = await openCabinetPage(t, `ws://127.0.0.1:${server.port}/no-such-cabinet`);
    const refused = await cabinetOf(wrong.page);
    assert.equal(refused.state, "ended");
    assert.match(await wrong.page.textContent("#cabinet-end-text"), /no cabinet has that code/);
    assert.equal(await hudText(wrong.page), "Not at the cabinet");
    assert.equal(await wrong.page.isVisible("#join-again"), true);
    await wrong.page.screenshot({ path: path.join(shots, "cabinet-refused.png") });
    await wrong.page.click("#join-again");
    await wrong.page.waitForFunction(() => window.zelvoraPage.cabinet.joins === 2 &&
                                           window.zelvoraPage.cabinet.state === "ended");
    assert.match(await wrong.page.textContent("#cabinet-end-text"), /no cabinet has that code/);
    // An address that is no cabinet's is named, and nothing connects.
    const notAddress = await openCabinetPage(t, "http://127.0.0.1:1/code");
    assert.match((await cabinetOf(notAddress.page)).endText, /starts with ws:\/\/ or wss:\/\//);

    // A new player plays a while, then goes away; the station empties.
    const first = await openCabinetPage(t, server.address);
    await first.page.waitForFunction(() => window.zelvoraPage.cabinet.station >= 0, null, { timeout: 30000 });
    const { station } = await cabinetOf(first.page);
    const token = await first.page.evaluate(() => Object.entries(localStorage)
      .filter(([key]) => key.startsWith("zelvora.cabinet.token."))[0]?.[1]);
    assert.match(token ?? "", /^[0-9a-f]{64}$/);
    let stop = false;
    const pressing = pressChutes(first.page, 3, () => stop);
    const until = watcherTick() + 150;
    await waitFor("the first page's ticks", () => cabinetOf(first.page).then((c) => c.tick >= until), 30000);
    stop = true;
    await pressing;
    const firstTrace = await pageTrace(first.page);
    await first.page.close();
    await waitFor("the station to empty", () => {
      const ticks = [...watcherTrace().ticks.values()];
      return ticks.length > 0 && ticks[ticks.length - 1].medals[station] === null;
    }, 30000);

    // The same browser comes back: the token brings the player's medals in.
    const second = await openCabinetPage(t, server.address, { context: first.context });
    await second.page.waitForFunction(() => window.zelvoraPage.cabinet.station >= 0, null, { timeout: 30000 });
    const back = await cabinetOf(second.page);
    // P does not pause a cabinet, and the page keeps no machine of its own.
    await second.page.keyboard.press("p");
    const pressedAt = (await cabinetOf(second.page)).tick;
    await second.page.waitForFunction((tick) => window.zelvoraPage.cabinet.tick >= tick, pressedAt + 20);
    const own = await second.page.evaluate(async () => ({
      paused: window.zelvoraPage.paused, saves: window.zelvoraPage.saves, store: window.zelvoraPage.store,
      databases: (await indexedDB.databases()).length,
      pauseShown: !document.getElementById("pause-button").hidden,
    }));
    assert.deepEqual(own, { paused: false, saves: 0, store: "none", databases: 0, pauseShown: false });
    await second.page.screenshot({ path: path.join(shots, "cabinet-back.png") });

    // A watcher page joins late and runs in step from the welcome's cabinet.
    const lateFrom = watcherTick() + 100;
    await waitFor("the cabinet to run on", () => watcherTick() >= lateFrom, 30000);
    const late = await openCabinetPage(t, server.address, { watch: true });
    const lateWelcome = (await pageTrace(late.page)).welcome;
    const lateUntil = watcherTick() + 200;
    await waitFor("the late page's ticks", () => cabinetOf(late.page).then((c) => c.tick >= lateUntil), 30000);
    assert.equal(await hudText(late.page), "Watching");
    const lateTrace = await pageTrace(late.page);

    // A token the server has no player for: refused, and the next join is a
    // new player's (the page dropped the dead token).
    const stale = await browser.newContext({ viewport: { width: 800, height: 900 } });
    t.after(() => stale.close());
    await stale.addInitScript(([key]) => {
      if (sessionStorage.getItem("seeded") !== null) return;
      sessionStorage.setItem("seeded", "1");
      localStorage.setItem(key, "ab".repeat(32));
    }, [`zelvora.cabinet.token.127.0.0.1:${server.port}`]);
    const dead = await openCabinetPage(t, server.address, { context: stale });
    assert.match((await cabinetOf(dead.page)).endText, /no player has that token/);
    await dead.page.click("#join-again");
    await dead.page.waitForFunction(() => window.zelvoraPage.cabinet.station >= 0, null, { timeout: 30000 });
    const fresh = await dead.page.evaluate((key) => localStorage.getItem(key),
                                           `zelvora.cabinet.token.127.0.0.1:${server.port}`);
    assert.match(fresh, /^[0-9a-f]{64}$/);
    assert.notEqual(fresh, "ab".repeat(32));
    // Leave gives the station up; the page watches on.
    await second.page.click("#leave-button");
    await second.page.waitForFunction(() => window.zelvoraPage.cabinet.station === -1, null, { timeout: 30000 });
    const watching = (await cabinetOf(second.page)).tick;
    await second.page.waitForFunction((tick) => window.zelvoraPage.cabinet.tick >= tick, watching + 10);
    assert.equal(await hudText(second.page), "Watching");
    assert.equal(await second.page.isVisible("#leave-button"), false);
    const secondTrace = await pageTrace(second.page);
    watcher.child.kill("SIGTERM");
    assert.equal(await stopCabinetServer(server), 0, server.err);
    expectNoMismatch(server);

    const records = recordFiles(server.state);
    const replayed = await replayRecord(records[records.length - 1]);
    expectRecordReplays(replayed);
    const inputs = records.flatMap(recordInputs);
    // The leave took out the medals the station had after its last tick,
    // and the seat brought exactly those back, for the same player.
    const allSeats = inputs.filter((i) => i.kind === "seat");
    assert.equal(allSeats.length, 3);
    assert.equal(allSeats[2].medals, kNewPlayerMedals);  // the page whose token was dead
    const seats = allSeats.filter((i) => i.player === allSeats[0].player);
    assert.equal(seats.length, 2);
    assert.equal(seats[1].station, back.station);
    const leaves = inputs.filter((i) => i.kind === "leave");
    assert.deepEqual(leaves.map((i) => i.station), [station, back.station]);
    const leave = leaves[0];
    const atLeave = watcherTrace().ticks.get(leave.tick).medals[station];
    assert.notEqual(atLeave, null);
    assert.equal(seats[1].medals, atLeave, "the medals the player took away came back");
    assert.equal(secondTrace.welcome.player, firstTrace.welcome.player);
    // Both visits of the player, and the late watcher, stayed in step.
    for (const [name, trace] of [["first visit", firstTrace], ["second visit", secondTrace],
                                 ["late page", lateTrace], ["watcher", watcherTrace()]]) {
      expectInStep(trace, replayed, name);
      expectEveryTick(trace, name);
      assert.equal(trace.resyncs, 0, name);
    }
    assert.ok(lateWelcome.tick >= lateFrom, `the late page joined at tick ${lateWelcome.tick}`);
    assert.equal(Math.min(...lateTrace.ticks.keys()), lateWelcome.tick + 1);
    assert.equal(lateTrace.seated.length, 0);
    for (const p of [wrong, notAddress, first, second, late, dead]) assert.deepEqual(p.problems, []);
  });
});
