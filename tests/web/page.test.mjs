// The browser program in Chromium (Debian's, driven by playwright-core):
// the check mode against the native build, live keys and buttons, the clock,
// cues, the About box, scaling, and a missing or damaged data file or program file.
//
//   ZELVORA_WEB_BUILD   the web build (default: build/web of this checkout)
//   ZELVORA_SHOTS       where screenshots go (default: <build>/screenshots)
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { startServer } from "./site_server.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "../..");
const build = path.resolve(process.env.ZELVORA_WEB_BUILD || path.join(root, "build/web"));
const siteDir = path.join(build, "site");
const replayDir = path.join(root, "tests/replays");
const fixtureDir = path.join(root, "tests/replay/fixtures");
const nativeReplay = path.join(build, "host/replay/zelvora-replay");
const shots = process.env.ZELVORA_SHOTS || path.join(build, "screenshots");
mkdirSync(shots, { recursive: true });

let browser;
let server;

before(async () => {
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    args: ["--no-sandbox", "--mute-audio"],
  });
  server = await startServer({ siteDir, replayDir });
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// A fresh context (empty local storage) with the page's clock under the
// test's control: time moves only when the test says so.
async function openPage(t, { url = server.url, fakeClock = true, viewport, init, initArg, touch,
                             device = {} } = {}) {
  const context = await browser.newContext({ viewport: viewport || { width: 800, height: 900 },
                                             hasTouch: !!touch, ...device });
  t.after(() => context.close());
  const page = await context.newPage();
  const problems = [];
  page.on("pageerror", (e) => problems.push(e.message));
  if (init) await page.addInitScript(init, initArg);
  if (fakeClock) await page.clock.install({ time: 0 });
  await page.goto(url);
  await page.waitForFunction(() => window.zelvoraPage && window.zelvoraPage.state !== "loading");
  if (fakeClock) await pause(page);
  return { page, problems };
}

// Stops the page's time, which flows while the page loads: from here on,
// only runFor and fastForward move it. The stop must lie ahead of the page's
// clock; on a loaded machine the clock can pass the aimed moment before the
// stop arrives, which the clock refuses: then the stop aims further ahead.
async function pause(page) {
  for (let ahead = 20; ; ahead *= 4) {
    try {
      await page.clock.pauseAt((await page.evaluate(() => Date.now())) + ahead);
      return;
    } catch (e) {
      if (!/fast-forward to the past/.test(e.message) || ahead > 100000) throw e;
    }
  }
}

const state = (page) => page.evaluate(() => ({ ...window.zelvoraPage }));

function nativeFrameHash(name, ticks) {
  return execFileSync(nativeReplay, ["--assets", path.join(build, "assets"), "--replay",
    path.join(replayDir, name + ".replay"), "--ticks", String(ticks), "--frame-hash"],
    { encoding: "utf8" }).trim();
}

describe("check mode", () => {
  for (const [name, ticks] of [["idle", 400], ["spend", 57], ["spend", 400], ["busy", 3000]]) {
    test(`${name}.replay at tick ${ticks} gives the native trace line and frame`, async (t) => {
      const { page } = await openPage(t, { url: `${server.url}?replay=${name}.replay&ticks=${ticks}`,
                                           fakeClock: false });
      const s = await state(page);
      assert.equal(s.state, "checked", s.error);
      const golden = readFileSync(path.join(replayDir, name + ".trace"), "utf8").split("\n");
      assert.equal(await page.textContent("#trace"), golden[ticks]);
      const hash = await page.textContent("#frame-hash");
      assert.match(hash, /^[0-9a-f]{16}$/);
      assert.equal(hash, nativeFrameHash(name, ticks));
      if (name === "busy") await page.screenshot({ path: path.join(shots, "check-busy-3000.png") });
    });
  }

  // The record a resumed game made names its snapshot: the page fetches it
  // from beside the replay and plays from it, to the game's own trace and
  // the native runner's frame; a snapshot it cannot have is named.
  test("a record of a resumed game plays from the snapshot it names", async (t) => {
    const record = readFileSync(path.join(fixtureDir, "resumed.replay"));
    const snapshot = readFileSync(path.join(fixtureDir, "resumed.replay.state"));
    const trace = readFileSync(path.join(fixtureDir, "resumed.trace"), "utf8").split("\n");
    const withoutCues = (line) => line.replace(/ cues=[^ ]*/, "");
    const nativeHash = (ticks) => execFileSync(nativeReplay, ["--assets", path.join(build, "assets"),
      "--replay", path.join(fixtureDir, "resumed.replay"), "--ticks", String(ticks), "--frame-hash"],
      { encoding: "utf8" }).trim();
    const nativeLine = (ticks) => execFileSync(nativeReplay, ["--assets", path.join(build, "assets"),
      "--replay", path.join(fixtureDir, "resumed.replay"), "--ticks", String(ticks), "--trace"],
      { encoding: "utf8" }).trim().split("\n").pop();
    const records = await startServer({ siteDir, replayDir, replace: {
      "/resumed.replay": record, "/resumed.replay.state": snapshot,
      "/gone.replay": Buffer.from(record.toString("latin1").replace("resumed.replay.state",
                                                                     "gone.replay.state"), "latin1"),
      "/gone.replay.state": null,
      "/bad.replay": Buffer.from("# state: bad.replay.state\n41 left\n"),
      "/bad.replay.state": Buffer.from("ZELVSNAP\x01\x00", "latin1"),
    } });
    t.after(() => records.close());
    for (const ticks of [40, 47, 60]) {
      const { page } = await openPage(t, { url: `${records.url}?replay=resumed.replay&ticks=${ticks}`,
                                           fakeClock: false });
      const s = await state(page);
      assert.equal(s.state, "checked", s.error);
      const line = await page.textContent("#trace");
      assert.equal(withoutCues(line), withoutCues(trace[ticks - 40]), `tick ${ticks}`);
      assert.equal(line, nativeLine(ticks), `tick ${ticks}`);
      assert.equal(await page.textContent("#frame-hash"), nativeHash(ticks), `tick ${ticks}`);
    }
    const cases = [
      ["resumed.replay&ticks=39", /lies before tick 40/],
      ["gone.replay", /snapshot gone\.replay\.state that gone\.replay starts from could not be loaded \(HTTP 404\)/],
      ["bad.replay", /bad\.replay starts from the snapshot 'bad\.replay\.state', which cannot be read: bad\.replay\.state: truncated/],
    ];
    for (const [query, message] of cases) {
      const { page } = await openPage(t, { url: `${records.url}?replay=${query}`, fakeClock: false });
      const s = await state(page);
      assert.equal(s.state, "error", query);
      assert.match(await page.textContent("#status"), message);
    }
  });

  // Refills from the file at their ticks: the page's line is the native
  // runner's, " refill=" included; a bad refill line is named.
  test("a record with refills gives the native trace line", async (t) => {
    const text = "0 refill:2\n120 left\n120 refill:5\n130 right\n";
    const file = path.join(shots, "refills.replay");
    writeFileSync(file, text);
    const nativeLine = (ticks) => execFileSync(nativeReplay, ["--assets", path.join(build, "assets"),
      "--replay", file, "--ticks", String(ticks), "--trace"], { encoding: "utf8" }).trim().split("\n").pop();
    const records = await startServer({ siteDir, replayDir, replace: {
      "/refills.replay": Buffer.from(text),
      "/bad-refill.replay": Buffer.from("0 left\n5 refill:-1\n"),
    } });
    t.after(() => records.close());
    for (const ticks of [1, 121, 200]) {
      const { page } = await openPage(t, { url: `${records.url}?replay=refills.replay&ticks=${ticks}`,
                                           fakeClock: false });
      const s = await state(page);
      assert.equal(s.state, "checked", s.error);
      const line = await page.textContent("#trace");
      assert.equal(line, nativeLine(ticks), `tick ${ticks}`);
      assert.equal(/ refill=\d+ hash=/.test(line), ticks !== 200, `tick ${ticks}`);
    }
    const { page } = await openPage(t, { url: `${records.url}?replay=bad-refill.replay`, fakeClock: false });
    assert.equal((await state(page)).state, "error");
    assert.match(await page.textContent("#status"), /bad-refill\.replay:2: bad refill 'refill:-1'/);
  });

  test("a bad replay is named on the page", async (t) => {
    const cases = [
      ["missing.replay", /missing\.replay could not be loaded \(HTTP 404\)/],
      ["bad.replay", /bad\.replay:2: /],
      ["spend.replay&ticks=ten", /ticks must be a whole number/],
      ["spend.replay&ticks=1000001", /ticks must be at most 1000000/],
    ];
    server.close();
    server = await startServer({ siteDir, replayDir,
                                 replace: { "/bad.replay": Buffer.from("0 left\n5 sideways\n") } });
    for (const [query, message] of cases) {
      const { page } = await openPage(t, { url: `${server.url}?replay=${query}`, fakeClock: false });
      const s = await state(page);
      assert.equal(s.state, "error", query);
      assert.match(await page.textContent("#status"), message);
      assert.ok(await page.isVisible("#status"));
    }
  });
});

describe("live page", () => {
  test("keys and both drop buttons (mouse and touch) drop coins", async (t) => {
    const { page, problems } = await openPage(t, { touch: true });
    // Time stands still here: the credits change by the drops alone.
    const start = (await state(page)).credits;
    assert.equal(await page.textContent("#credits"), String(start));
    await page.keyboard.press("ArrowLeft");
    await page.keyboard.press("ArrowRight");
    assert.equal((await state(page)).credits, start - 2);
    await page.click("#drop-left");
    await page.tap("#drop-right");
    assert.equal((await state(page)).credits, start - 4);
    assert.equal(await page.textContent("#credits"), String(start - 4));
    // Keys the game does not take drop nothing.
    await page.keyboard.press("ArrowUp");
    await page.keyboard.press("a");
    assert.equal((await state(page)).credits, start - 4);
    await page.clock.runFor(3000);
    await page.screenshot({ path: path.join(shots, "after-drops.png") });
    assert.deepEqual(problems, []);
  });

  test("the machine ticks five times a second, and a late tick is not made up", async (t) => {
    const { page } = await openPage(t);
    const ticks = async () => (await state(page)).ticks;
    const start = await ticks();
    await page.clock.runFor(2000);
    assert.equal(await ticks(), start + 10);
    // The page sleeps through a second (a busy machine): one tick, not five,
    // and the rhythm starts again from there.
    await page.clock.fastForward(1000);
    assert.equal(await ticks(), start + 11);
    await page.clock.runFor(199);
    assert.equal(await ticks(), start + 11);
    await page.clock.runFor(1);
    assert.equal(await ticks(), start + 12);
    await page.clock.runFor(1000);
    assert.equal(await ticks(), start + 17);
  });

  // An older page kept only the medals, in local storage: the first visit
  // of this one starts its machine with them (within what a machine holds)
  // and keeps the machine from then on.
  test("the medals an older page kept start the first machine", async (t) => {
    const cases = [["8", 8], ["-5", 10], ["99999999999", 10], ["2147483647", 999999999]];
    for (const [kept, credits] of cases) {
      const { page } = await openPage(t, { init: (v) => {
        if (!sessionStorage.getItem("seeded")) {
          localStorage.setItem("zelvora.credits", v);
          sessionStorage.setItem("seeded", "1");
        }
      }, initArg: kept });
      assert.equal((await state(page)).startCredits, credits, kept);
      await page.waitForFunction(() => window.zelvoraPage.saves >= 1);
      assert.equal(await page.evaluate(() => localStorage.getItem("zelvora.credits")), null, kept);
    }
  });

  // At 0 medals the page says so and when the next comes; a medal comes back
  // every 150 ticks below the start amount, up to it. (From 0 the set-up's
  // first ticks pay out 8, and nothing more until tick 400.)
  test("out of medals: the note, the countdown and the medals that come back", async (t) => {
    const { page } = await openPage(t, { init: () => localStorage.setItem("zelvora.credits", "0") });
    const note = async () => ({ shown: await page.isVisible("#refill-note"),
                                text: await page.textContent("#refill-note"),
                                credits: (await state(page)).credits });
    assert.deepEqual(await note(), { shown: true, text: "out of medals: 1 medal in 0:30", credits: 0 });
    await page.screenshot({ path: path.join(shots, "out-of-medals.png") });
    // Time moves a tick at a time, so each check is at the tick it names.
    const toTick = async (n) => {
      for (let left = 400; left > 0 && (await state(page)).ticks < n; --left) {
        await page.clock.runFor(200);
      }
      assert.equal((await state(page)).ticks, n);
    };
    await toTick(10);
    assert.deepEqual(await note(), { shown: true, text: "1 medal in 0:29", credits: 8 });
    await toTick(150);
    assert.equal((await state(page)).credits, 8);
    await toTick(151);
    assert.deepEqual(await note(), { shown: true, text: "1 medal in 0:30", credits: 9 });
    await toTick(301);
    assert.deepEqual(await note(), { shown: false, text: "", credits: 10 });
  });

  test("cues decode once and play after a key", async (t) => {
    const { page } = await openPage(t);
    assert.equal((await state(page)).audio, "not started");
    await page.keyboard.press("ArrowRight");
    await page.waitForFunction(() => window.zelvoraPage.cuesDecoded >= 8);
    // The dropped coin enters the field within a few ticks and sounds.
    for (let i = 0; i < 50 && (await state(page)).cuesPlayed === 0; i++) {
      await page.clock.runFor(200);
    }
    const s = await state(page);
    assert.ok(s.cuesPlayed >= 1, JSON.stringify(s));
    assert.equal(s.cuesDecoded, 8);
    assert.match(s.lastCue, /\.wav$/);
  });

  test("a new cue cuts the one playing", async (t) => {
    // The page's audio context is held still, so the first cue is still
    // playing when the second comes, however slow the machine.
    const { page } = await openPage(t, { init: () => {
      const Real = window.AudioContext;
      window.AudioContext = class extends Real {
        constructor(...args) { super(...args); window.heldAudio = this; }
      };
    } });
    await page.keyboard.press("ArrowUp");  // starts the sound, drops nothing
    await page.waitForFunction(() => window.zelvoraPage.cuesDecoded >= 8);
    await page.evaluate(() => window.heldAudio.suspend());
    const before = await state(page);
    await page.evaluate(() => window.Module.zelvoraPlayCue("goal.wav"));
    await page.waitForFunction((n) => window.zelvoraPage.cuesPlayed > n, before.cuesPlayed);
    await page.evaluate(() => window.Module.zelvoraPlayCue("coin.wav"));
    await page.waitForFunction((n) => window.zelvoraPage.cuesPlayed > n + 1, before.cuesPlayed);
    const s = await state(page);
    assert.equal(s.cuesCut, before.cuesCut + 1);
    assert.equal(s.lastCue, "coin.wav");
    assert.equal(s.cuesDecoded, 8);  // nothing decoded twice
  });

  test("the page goes on with sound blocked", async (t) => {
    const { page, problems } = await openPage(t, {
      init: () => { delete window.AudioContext; delete window.webkitAudioContext; } });
    const before = await state(page);
    await page.keyboard.press("ArrowRight");
    assert.equal((await state(page)).credits, before.credits - 1);
    await page.clock.runFor(2000);
    const s = await state(page);
    assert.equal(s.audio, "unavailable");
    assert.equal(s.ticks, before.ticks + 10);
    assert.deepEqual(problems, []);
  });

  test("the About box opens by key and button, and closes by key and OK", async (t) => {
    const { page } = await openPage(t);
    await page.clock.runFor(1000);
    const about = async () => (await state(page)).about;
    for (const opener of ["F1", "Alt+Slash", "Alt+Shift+Slash", "button"]) {
      if (opener === "button") await page.click("#about-button");
      else await page.keyboard.press(opener);
      assert.equal(await about(), true, opener);
      if (opener === "F1") {
        await page.screenshot({ path: path.join(shots, "about.png") });
        // The box takes the game's keys; the machine runs on behind it.
        const before = await state(page);
        await page.keyboard.press("ArrowLeft");
        assert.equal((await state(page)).credits, before.credits);
        await page.clock.runFor(1000);
        assert.equal((await state(page)).ticks, before.ticks + 5);
      }
      await page.keyboard.press("Escape");
      assert.equal(await about(), false, opener);
    }
    // OK with the mouse: down and up on the button.
    await page.keyboard.press("F1");
    const box = await page.locator("#screen").boundingBox();
    const scale = (await state(page)).scale;
    await page.mouse.click(box.x + (33 + 1 + 300) * scale, box.y + (34 + 23 + 120) * scale);
    assert.equal(await about(), false);
  });

  // The stats panel: S and the Stats button open it, S, Esc and the button
  // close it; the machine runs on behind it and the coin keys still drop; the
  // panel lies over the shown copy only, so the game's frame is the runner's.
  test("the stats panel opens by key and button over the game's own frame", async (t) => {
    const { page, problems } = await openPage(t);
    const stats = async () => (await state(page)).stats;
    const pixel = (x, y) => page.evaluate(([x, y]) => {
      const d = document.getElementById("screen").getContext("2d").getImageData(x, y, 1, 1).data;
      return ((d[0] << 16) | (d[1] << 8) | d[2]).toString(16).padStart(6, "0");
    }, [x, y]);
    const frameHash = () => page.evaluate(() => window.Module.ccall("zelvoraFrameHash", "string", [], []));
    await page.clock.runFor(1000);
    assert.equal(await stats(), false);
    assert.notEqual(await pixel(4, 200), "e6b428");
    await page.keyboard.press("s");
    assert.equal(await stats(), true);
    assert.equal(await pixel(4, 200), "e6b428");
    await page.clock.runFor(1000);
    const open = await state(page);
    assert.equal(open.ticks, 10);
    assert.equal(await frameHash(), nativeFrameHash("idle", open.ticks));
    await page.screenshot({ path: path.join(shots, "stats.png") });
    await page.keyboard.press("ArrowLeft");
    assert.equal((await state(page)).credits, open.credits - 1);
    await page.keyboard.press("Escape");
    assert.equal(await stats(), false);
    assert.notEqual(await pixel(4, 200), "e6b428");
    await page.click("#stats-button");
    assert.equal(await stats(), true);
    await page.keyboard.press("s");
    assert.equal(await stats(), false);
    await page.click("#stats-button");
    await page.click("#stats-button");
    assert.equal(await stats(), false);
    assert.deepEqual(problems, []);
  });

  // OK and close are finger-sized at the page's scale, and a tap in the middle
  // of either (down and up there) closes the box.
  test("the About box's OK and close are at least 48 CSS px and close it when tapped", async (t) => {
    const { page } = await openPage(t);
    await page.clock.runFor(1000);
    const box = await page.locator("#screen").boundingBox();
    for (const name of ["ok", "close"]) {
      await page.keyboard.press("F1");
      const s = await state(page);
      assert.equal(s.about, true, name);
      const [left, top, right, bottom] = s.aboutButtons[name];
      assert.ok((right - left) * s.scale >= 48, `${name} is ${(right - left) * s.scale} CSS px wide`);
      assert.ok((bottom - top) * s.scale >= 48, `${name} is ${(bottom - top) * s.scale} CSS px high`);
      await page.mouse.click(box.x + ((left + right) / 2) * s.scale, box.y + ((top + bottom) / 2) * s.scale);
      assert.equal((await state(page)).about, false, name);
    }
  });

  // The keys route as in the Linux program (the input core's table): a coin
  // with Ctrl or Shift held too, none with Alt or the logo key; F1 opens the
  // box, Alt+F1 does not. Only the keys the page uses are kept from the browser.
  test("which keys drop a coin and open the box, and which reach the browser", async (t) => {
    const { page } = await openPage(t);
    await page.evaluate(() => {
      window.prevented = [];
      window.addEventListener("keydown", (e) => window.prevented.push(e.defaultPrevented));
    });
    const cases = [
      // key, coins dropped, box open after, kept from the browser
      ["ArrowLeft", 1, false, true],
      ["Control+ArrowLeft", 1, false, true],
      ["Control+ArrowRight", 1, false, true],
      ["Shift+ArrowRight", 1, false, true],
      ["Meta+ArrowLeft", 0, false, false],
      ["ArrowUp", 0, false, false],
      ["a", 0, false, false],
      ["F11", 0, false, false],
      ["Control+q", 0, false, false],
      ["p", 0, false, true],   // pauses, as in the Linux program
      ["p", 0, false, true],   // and lets it run on
      ["Alt+F1", 0, false, false],
      ["F1", 0, true, true],
    ];
    for (const [key, drops, about, kept] of cases) {
      const before = await state(page);
      await page.keyboard.press(key);
      const after = await state(page);
      assert.equal(before.credits - after.credits, drops, key);
      assert.equal(after.about, about, key);
      assert.equal(await page.evaluate(() => window.prevented.at(-1)), kept, key);
    }
    // The open box keeps every key but the browser's F11 to itself.
    for (const [key, kept] of [["ArrowLeft", true], ["a", true], ["F11", false]]) {
      await page.keyboard.press(key);
      assert.equal(await page.evaluate(() => window.prevented.at(-1)), kept, key);
    }
    assert.equal((await state(page)).about, true);
  });

  test("a held coin key repeats, a held F1 does not open the box again", async (t) => {
    const { page } = await openPage(t);
    const start = (await state(page)).credits;
    await page.keyboard.down("ArrowRight");
    await page.keyboard.down("ArrowRight");  // an auto-repeat
    await page.keyboard.down("ArrowRight");
    await page.keyboard.up("ArrowRight");
    assert.equal((await state(page)).credits, start - 3);
    await page.keyboard.down("F1");
    assert.equal((await state(page)).about, true);
    await page.keyboard.press("Escape");
    assert.equal((await state(page)).about, false);
    await page.keyboard.down("F1");  // still held: a repeat
    assert.equal((await state(page)).about, false);
    await page.keyboard.up("F1");
  });

  test("on a phone the screen fills the width, drawn nearest neighbour", async (t) => {
    // 360 x 640 CSS pixels at 3 device pixels each: 2 whole device pixels a
    // pixel would leave a third of the width empty.
    const { page } = await openPage(t, { viewport: { width: 360, height: 640 }, touch: true,
                                         device: { deviceScaleFactor: 3, isMobile: true } });
    const s = await state(page);
    assert.ok(s.deviceScale > 2.5 && s.deviceScale < 3 && !s.crisp, String(s.deviceScale));
    const box = await page.locator("#screen").boundingBox();
    assert.ok(box.width >= 330, String(box.width));
    assert.ok(box.x >= 0 && box.x + box.width <= 360);
    const before = (await state(page)).credits;
    await page.tap("#drop-left");
    assert.equal((await state(page)).credits, before - 1);
    await page.clock.runFor(1000);
    await page.screenshot({ path: path.join(shots, "phone-360x640.png") });
  });

  test("the screen scales by whole factors to fit the window", async (t) => {
    const cases = [[{ width: 500, height: 680 }, 1], [{ width: 900, height: 1100 }, 2],
                   [{ width: 1400, height: 1500 }, 3]];
    const { page } = await openPage(t, { viewport: cases[0][0] });
    await page.clock.runFor(2000);
    for (const [viewport, scale] of cases) {
      await page.setViewportSize(viewport);
      await page.waitForFunction((s) => window.zelvoraPage.scale === s, scale);
      const box = await page.locator("#screen").boundingBox();
      assert.equal(box.width, 384 * scale);
      assert.equal(box.height, 391 * scale);
      assert.ok(box.y + box.height <= viewport.height);
      await page.screenshot({ path: path.join(shots, `page-${viewport.width}x${viewport.height}.png`) });
    }
  });
});

describe("a bad data file", () => {
  const data = () => readFileSync(path.join(siteDir, "zelvora.data"));
  const cases = [
    ["missing", null, /zelvora\.data could not be loaded \(HTTP 404\)/],
    ["truncated", () => data().subarray(0, 1000), /zelvora\.data is damaged: it has 1000 bytes/],
    ["altered", () => { const d = Buffer.from(data()); d[d.length >> 1] ^= 0x55; return d; },
     /zelvora\.data is damaged: its contents do not match/],
  ];
  for (const [what, body, message] of cases) {
    test(`a ${what} data file shows a readable error`, async (t) => {
      const bad = await startServer({ siteDir, replayDir,
                                      replace: { "/zelvora.data": body ? body() : null } });
      t.after(() => bad.close());
      const { page } = await openPage(t, { url: bad.url, fakeClock: false });
      assert.equal((await state(page)).state, "error");
      assert.ok(await page.isVisible("#status"));
      assert.match(await page.textContent("#status"), message);
      if (what === "altered") await page.screenshot({ path: path.join(shots, "bad-data.png") });
    });
  }
});

// The byte range of the first section with id `id` in a wasm module.
function wasmSection(bytes, id) {
  let at = 8;  // magic and version
  const leb = () => {
    let value = 0;
    for (let shift = 0; ; shift += 7) {
      const b = bytes[at++];
      value += (b & 0x7f) * 2 ** shift;
      if ((b & 0x80) === 0) return value;
    }
  };
  while (at < bytes.length) {
    const sectionId = bytes[at++];
    const size = leb();
    if (sectionId === id) return { start: at, end: at + size };
    at += size;
  }
  throw new Error(`no section ${id} in the module`);
}

describe("a bad program file", () => {
  const wasm = () => readFileSync(path.join(siteDir, "zelvora.wasm"));
  const note = () => JSON.parse(readFileSync(path.join(siteDir, "zelvora-data.json"), "utf8"));
  // One byte of the module's data section flipped: the module still
  // compiles and runs, and only its digest tells.
  const flipData = () => {
    const d = Buffer.from(wasm());
    const { start, end } = wasmSection(d, 11);
    d[(start + end) >> 1] ^= 0x01;
    return d;
  };
  const cases = [
    ["a missing", { "/zelvora.wasm": null }, /zelvora\.wasm could not be loaded \(HTTP 404\)/],
    ["a truncated", { "/zelvora.wasm": () => wasm().subarray(0, 1000) },
     /zelvora\.wasm is damaged: it has 1000 bytes/],
    ["an altered", { "/zelvora.wasm": flipData },
     /zelvora\.wasm is damaged: its contents do not match/],
    ["an unnoted", { "/zelvora-data.json": () => { const n = note(); delete n.wasm; return Buffer.from(JSON.stringify(n)); } },
     /gives no size and digest for zelvora\.wasm/],
  ];
  for (const [what, replacements, message] of cases) {
    test(`${what} program file shows a readable error and does not run`, async (t) => {
      const replace = {};
      for (const [name, body] of Object.entries(replacements)) replace[name] = body ? body() : null;
      const bad = await startServer({ siteDir, replayDir, replace });
      t.after(() => bad.close());
      const { page } = await openPage(t, { url: `${bad.url}?replay=spend.replay&ticks=57`,
                                           fakeClock: false });
      const s = await state(page);
      assert.equal(s.state, "error", `${what}: ${s.state}`);
      assert.ok(await page.isVisible("#status"));
      assert.match(await page.textContent("#status"), message);
      assert.equal(await page.textContent("#frame-hash"), "");
      assert.equal(await page.textContent("#trace"), "");
      // The module was never started.
      assert.equal(await page.evaluate(() => typeof window.Module), "undefined");
      if (what === "an altered") {
        await page.screenshot({ path: path.join(shots, "bad-program.png") });
      }
    });
  }
});
