// The page as a phone game and as a kept machine, in Chromium: the sizes a
// phone and a desktop give (the machine's width measured, crisp pixels), taps
// and held buttons (decided from the page's count of coin keys), pause, mute
// and the panel, the machine kept over reloads in IndexedDB, a damaged record
// and a full store, export and import of the desktop program's snapshot, and
// offline play after one visit.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { inflateSync } from "node:zlib";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { startServer } from "./site_server.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "../..");
const build = path.resolve(process.env.ZELVORA_WEB_BUILD || path.join(root, "build/web"));
const siteDir = path.join(build, "site");
const replayDir = path.join(root, "tests/replays");
const nativeReplay = path.join(build, "host/replay/zelvora-replay");
const shots = process.env.ZELVORA_SHOTS || path.join(build, "screenshots");
mkdirSync(shots, { recursive: true });

let browser;
let server;
before(async () => {
  browser = await chromium.launch({ executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
                                    args: ["--no-sandbox", "--mute-audio"] });
  server = await startServer({ siteDir, replayDir });
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const state = (page) => page.evaluate(() => ({ ...window.zelvoraPage }));
const running = (page) => page.waitForFunction(() => window.zelvoraPage && window.zelvoraPage.state === "running");

// Stops the page's time, which flows while the page loads: from here on,
// only runFor and fastForward move it. The stop must lie ahead of the page's
// clock; on a loaded machine the clock can pass the aimed moment before the
// stop arrives, which the clock refuses: then the stop aims further ahead.
async function stopClock(page) {
  for (let ahead = 20; ; ahead *= 4) {
    try {
      await page.clock.pauseAt((await page.evaluate(() => Date.now())) + ahead);
      return;
    } catch (e) {
      if (!/fast-forward to the past/.test(e.message) || ahead > 100000) throw e;
    }
  }
}

async function open(t, { url = server.url, viewport = { width: 412, height: 915 }, dpr = 1,
                         mobile = false, init, context: given } = {}) {
  const context = given || await browser.newContext({ viewport, deviceScaleFactor: dpr,
                                                      hasTouch: mobile, isMobile: mobile });
  if (!given) t.after(() => context.close());
  const page = await context.newPage();
  const problems = [];
  page.on("pageerror", (e) => problems.push(e.message));
  page.on("console", (m) => { if (m.type() === "error") problems.push(m.text()); });
  if (init) await page.addInitScript(init);
  await page.clock.install({ time: 0 });
  await page.goto(url);
  await running(page);
  await stopClock(page);
  return { page, context, problems };
}

// Waits until the store holds the machine as it stands now.
async function saved(page) {
  await page.waitForFunction(() => window.zelvoraPage.savedTick === window.zelvoraPage.ticks &&
                                   window.zelvoraPage.saves > 0);
}

// A PNG from Chromium (8-bit RGB or RGBA, not interlaced) as RGBA rows.
function decodePng(buffer) {
  let at = 8;
  let width = 0, height = 0, channels = 4;
  const data = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at);
    const type = buffer.toString("latin1", at + 4, at + 8);
    const body = buffer.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.equal(body[8], 8);
      channels = { 2: 3, 6: 4 }[body[9]];
      assert.ok(channels && body[12] === 0, "an 8-bit RGB(A) PNG without interlace");
    }
    if (type === "IDAT") data.push(body);
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const out = Buffer.alloc(width * height * 4);
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? line[i - channels] : 0;
      const b = prev[i];
      const c = i >= channels ? prev[i - channels] : 0;
      const p = a + b - c;
      const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const add = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      line[i] = (line[i] + add) & 255;
    }
    for (let x = 0; x < width; x++) {
      for (let k = 0; k < 3; k++) out[(y * width + x) * 4 + k] = line[x * channels + k];
      out[(y * width + x) * 4 + 3] = 255;
    }
    prev = line;
  }
  return { width, height, pixels: out };
}

// What of the page lies off a screen of width x height CSS pixels or makes
// it scroll (nothing should). A phone's browser widens its layout to hold a
// page that spills, so the page's own idea of its width does not tell.
const spill = (page, width, height) => page.evaluate(([width, height]) => {
  const out = [];
  const root = document.documentElement;
  if (innerWidth !== width || innerHeight !== height) out.push(`laid out at ${innerWidth} x ${innerHeight}`);
  if (root.scrollWidth > width || root.scrollHeight > height) {
    out.push(`scrolls: ${root.scrollWidth} x ${root.scrollHeight}`);
  }
  for (const e of document.querySelectorAll("#app *")) {
    const r = e.getBoundingClientRect();
    if (r.width === 0 || r.height === 0) continue;
    if (r.left < -0.5 || r.top < -0.5 || r.right > width + 0.5 || r.bottom > height + 0.5) {
      out.push(`#${e.id || e.tagName} ${r.left},${r.top} ${r.width}x${r.height}`);
    }
  }
  return out;
}, [width, height]);

describe("sizes", () => {
  const sizes = [
    // CSS width, height, device pixels per CSS pixel, a phone
    [360, 640, 3, true],
    [412, 915, 2.6, true],
    [768, 1024, 2, true],
    [1920, 1080, 1, false],
  ];
  for (const [width, height, dpr, mobile] of sizes) {
    test(`${width} x ${height} x ${dpr}: the machine fills what binds, crisp, the buttons in reach`, async (t) => {
      // From 0 medals (an older page's count): the refill note shows above
      // the machine the whole time (the set-up pays 8, still below 10).
      const { page, problems } = await open(t, { viewport: { width, height }, dpr, mobile,
                                                 init: () => localStorage.setItem("zelvora.credits", "0") });
      await page.clock.runFor(2000);
      const s = await state(page);
      const box = await page.locator("#screen").boundingBox();
      const room = await page.locator("#stage-room").boundingBox();
      // Fills the room across or down, whichever binds: a whole factor only
      // when it leaves little empty.
      const fit = Math.min(room.width / 384, room.height / 391);
      assert.ok(box.width / 384 >= 0.85 * fit - 1e-9, `${box.width} of ${room.width} x ${room.height}`);
      assert.ok(box.width <= room.width + 0.01 && box.height <= room.height + 0.01);
      const deviceWidth = Math.round(box.width * dpr);
      if (s.crisp) assert.equal(deviceWidth, 384 * s.deviceScale);
      assert.equal(await page.$eval("#screen", (e) => getComputedStyle(e).imageRendering), "pixelated");
      // A phone gets the machine across its width.
      if (mobile) assert.ok(box.width >= 0.98 * width, String(box.width));
      // Crisp: every screen pixel of the machine is one of the machine's
      // colours (a blur would mix new ones).
      await page.screenshot({ path: path.join(shots, `phone-${width}x${height}x${dpr}.png`) });
      // The machine alone (the sound hint lies over it while sound waits).
      await page.evaluate(() => { document.getElementById("sound-hint").hidden = true; });
      const shot = path.join(shots, `machine-${width}x${height}x${dpr}.png`);
      await page.screenshot({ path: shot });
      const colours = new Set(await page.evaluate(() => {
        const M = window.Module;
        const at = M._zelvoraScreen();
        const px = M.HEAPU8.subarray(at, at + 384 * 391 * 4);
        const seen = [];
        for (let i = 0; i < px.length; i += 4) seen.push((px[i] << 16) | (px[i + 1] << 8) | px[i + 2]);
        return [...new Set(seen)];
      }));
      const image = decodePng(readFileSync(shot));
      // Inside the rounded corners.
      const x0 = Math.ceil(box.x * dpr) + 8, y0 = Math.ceil(box.y * dpr) + 8;
      const x1 = Math.floor((box.x + box.width) * dpr) - 8, y1 = Math.floor((box.y + box.height) * dpr) - 8;
      let foreign = 0;
      for (let y = y0; y < y1; y += 3) {
        for (let x = x0; x < x1; x += 3) {
          const i = (y * image.width + x) * 4;
          if (!colours.has((image.pixels[i] << 16) | (image.pixels[i + 1] << 8) | image.pixels[i + 2])) foreign++;
        }
      }
      assert.equal(foreign, 0, `${foreign} blurred pixels`);
      // Big buttons under the machine, within the screen.
      for (const id of ["#drop-left", "#drop-right"]) {
        const b = await page.locator(id).boundingBox();
        assert.ok(b.width >= 48 && b.height >= 48, `${id} ${JSON.stringify(b)}`);
        assert.ok(b.y + b.height <= height && b.y >= box.y + box.height, `${id} ${JSON.stringify(b)}`);
      }
      for (const id of ["#pause-button", "#mute-button", "#help-button", "#stats-button", "#about-button",
                        "#export-button", "#import-button"]) {
        const b = await page.locator(id).boundingBox();
        assert.ok(b.height >= 48 && b.width >= 48 && b.x >= 0 && b.x + b.width <= width &&
                  b.y + b.height <= height, `${id} ${JSON.stringify(b)}`);
      }
      // The refill note above the machine, on the screen, clear of it.
      assert.ok(await page.isVisible("#refill-note"));
      assert.match(await page.textContent("#refill-note"), /^1 medal in 0:\d\d$/);
      const note = await page.locator("#refill-note").boundingBox();
      assert.ok(note.y >= 0 && note.y + note.height <= box.y && note.x >= 0 && note.x + note.width <= width,
                `the note ${JSON.stringify(note)} over the machine ${JSON.stringify(box)}`);
      // Nothing needs scrolling: every part of the page lies on the screen.
      assert.deepEqual(await spill(page, width, height), []);
      // The medals large above the machine; no debug line.
      const medals = await page.locator("#credits").boundingBox();
      assert.ok(medals.y + medals.height <= box.y && medals.height >= 32, JSON.stringify(medals));
      assert.doesNotMatch(await page.textContent("body"), /tick \d/);
      assert.deepEqual(problems, []);
    });
  }
});

// Pixels of the panels' gold text (255, 220, 64) on the page's screen
// between (x0, y0) and (x1, y1), in machine pixels.
const goldInk = (page, x0, y0, x1, y1) => page.evaluate(([x0, y0, x1, y1]) => {
  const M = window.Module;
  const at = M._zelvoraScreen();
  const px = M.HEAPU8.subarray(at, at + 384 * 391 * 4);
  let n = 0;
  for (let y = y0; y < y1; y++) {
    for (let x = x0; x < x1; x++) {
      const i = (y * 384 + x) * 4;
      if (px[i] === 255 && px[i + 1] === 220 && px[i + 2] === 64) n++;
    }
  }
  return n;
}, [x0, y0, x1, y1]);

// A phone on its side: the chute buttons either side of the machine, all
// of it on the screen.
test("a phone on its side keeps the machine, both chutes and the commands on the screen", async (t) => {
  for (const [width, height, dpr] of [[915, 412, 2.6], [640, 360, 3]]) {
    const { page, context, problems } = await open(t, { viewport: { width, height }, dpr, mobile: true,
                                                        init: () => localStorage.setItem("zelvora.credits", "0") });
    await page.clock.runFor(1000);
    assert.ok(await page.isVisible("#refill-note"));
    const box = await page.locator("#screen").boundingBox();
    const left = await page.locator("#drop-left").boundingBox();
    const right = await page.locator("#drop-right").boundingBox();
    const size = `${width} x ${height}`;
    assert.ok(left.x + left.width <= box.x && right.x >= box.x + box.width, size);
    for (const b of [left, right]) assert.ok(b.width >= 48 && b.height >= 48, `${size} ${JSON.stringify(b)}`);
    assert.ok(box.width >= 150, `${size}: ${box.width}`);
    assert.deepEqual(await spill(page, width, height), [], size);
    await page.screenshot({ path: path.join(shots, `phone-side-${width}x${height}x${dpr}.png`) });
    assert.deepEqual(problems, []);
    await context.close();
  }
});

describe("touch", () => {
  test("taps on the buttons and on each half of the machine drop from that chute", async (t) => {
    const { page, problems } = await open(t, { viewport: { width: 360, height: 640 }, dpr: 3, mobile: true });
    const coinKeys = async () => (await state(page)).coinKeys;
    await page.tap("#drop-left");
    await page.tap("#drop-right");
    assert.equal(await coinKeys(), 2);
    const box = await page.locator("#screen").boundingBox();
    const scale = box.width / 384;
    // The chutes' line, in the machine's trace: a tap drops a coin there.
    const inPlay = async () => Number((await page.evaluate(() => window.Module.ccall("zelvoraTraceLine", "string", [], []))).match(/inPlay=(\d+)/)[1]);
    const before = await inPlay();
    await page.touchscreen.tap(box.x + 40 * scale, box.y + 200 * scale);
    await page.touchscreen.tap(box.x + 340 * scale, box.y + 200 * scale);
    assert.equal(await coinKeys(), 4);
    assert.equal(await inPlay(), before + 2);
    assert.deepEqual(problems, []);
  });

  test("a held drop button repeats at the keyboard's pace until let go", async (t) => {
    const { page } = await open(t, { viewport: { width: 360, height: 640 }, dpr: 3, mobile: true });
    const { delay, rate } = await page.evaluate(() => ({ delay: window.Module._zelvoraRepeatDelayMs(),
                                                         rate: window.Module._zelvoraRepeatMs() }));
    const b = await page.locator("#drop-right").boundingBox();
    const cdp = await page.context().newCDPSession(page);
    const point = [{ x: b.x + b.width / 2, y: b.y + b.height / 2 }];
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: point });
    assert.equal((await state(page)).coinKeys, 1);
    const held = 1000;
    await page.clock.runFor(held);
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    const repeats = 1 + Math.floor((held - delay) / rate);
    assert.equal((await state(page)).coinKeys, 1 + repeats);
    await page.clock.runFor(1000);
    assert.equal((await state(page)).coinKeys, 1 + repeats, "no repeat once let go");
  });

  test("pause, mute and how to play: the keys and the buttons", async (t) => {
    const { page } = await open(t);
    for (const [how, act] of [["key", () => page.keyboard.press("p")], ["button", () => page.click("#pause-button")]]) {
      await act();
      let s = await state(page);
      assert.equal(s.paused, true, how);
      await page.clock.runFor(1000);
      assert.equal((await state(page)).ticks, s.ticks, `${how}: paused, no tick`);
      await page.keyboard.press("ArrowLeft");
      assert.equal((await state(page)).coinKeys, s.coinKeys, `${how}: paused, no coin`);
      if (how === "key") {
        await page.screenshot({ path: path.join(shots, "paused.png") });
        // The banner's word shows (its letters are in the page's glyph table).
        assert.ok(await goldInk(page, 100, 150, 300, 200) > 40, "the PAUSE banner's letters");
      }
      await act();
      s = await state(page);
      assert.equal(s.paused, false, how);
      await page.clock.runFor(1000);
      assert.equal((await state(page)).ticks, s.ticks + 5, how);
    }
    await page.keyboard.press("m");
    assert.equal((await state(page)).muted, true);
    assert.equal(await page.textContent("#mute-button"), "Sound off");
    await page.click("#mute-button");
    assert.equal((await state(page)).muted, false);
    await page.click("#help-button");
    assert.equal((await state(page)).panel, true);
    await page.screenshot({ path: path.join(shots, "how-to-play.png") });
    assert.ok(await goldInk(page, 138, 10, 250, 30) > 40, "the panel's title");
    await page.keyboard.press("x");
    assert.equal((await state(page)).panel, false);
  });
});

describe("the kept machine", () => {
  // The machine, its refill clock and the stats: each reload goes on where
  // the last one stood. From 0 medals (an older page's count) the clock runs:
  // after a reload it counts on from where it was, neither a new period nor
  // a medal for free. The stats go on counting the drops of every visit.
  test("five reloads find the same machine, medals, stats and refill countdown", async (t) => {
    const { page } = await open(t, { init: () => {
      if (!sessionStorage.getItem("seeded")) {
        localStorage.setItem("zelvora.credits", "0");
        sessionStorage.setItem("seeded", "1");
      }
    } });
    const line = () => page.evaluate(() => window.Module.ccall("zelvoraTraceLine", "string", [], []));
    const clock = () => page.evaluate(() => window.Module._zelvoraRefillTicksLeft());
    const stats = () => page.evaluate(() => {
      const M = window.Module;
      const at = M._zelvoraStatsBytes();
      return Array.from(M.HEAPU8.subarray(at, at + M._zelvoraStatsSize()));
    });
    // The stats file's counts: dropped at byte 20, play ticks at 52.
    const count = (bytes, at) => Number(Buffer.from(bytes).readBigInt64LE(at));
    await page.clock.runFor(3000);  // the set-up's first payouts: 8 medals
    let dropped = 0;
    for (let i = 0; i < 5; i++) {
      await page.keyboard.press("ArrowLeft");
      dropped++;
      await page.clock.runFor(1000);
      await page.keyboard.press("p");  // holds the machine where it is
      await saved(page);
      const before = { line: await line(), credits: (await state(page)).credits, clock: await clock(),
                       note: await page.textContent("#refill-note"), stats: await stats() };
      assert.equal(count(before.stats, 20), dropped, `reload ${i + 1}`);
      assert.ok(before.clock > 0 && before.credits < 10, `reload ${i + 1}: the clock runs`);
      await page.reload();
      await running(page);
      await stopClock(page);
      const s = await state(page);
      const label = `reload ${i + 1}`;
      assert.equal(s.restored.trace, before.line, label);
      assert.equal(s.credits, before.credits, label);
      assert.equal(s.restored.refill, true, label);
      assert.equal(await clock(), before.clock, label);
      assert.equal(await page.textContent("#refill-note"), before.note, label);
      assert.deepEqual(await stats(), before.stats, label);
      assert.equal(s.notice, "", label);
      // Five ticks on, the clock is five ticks on.
      const ticks = s.ticks;
      await page.clock.runFor(1000);
      assert.equal((await state(page)).ticks, ticks + 5, label);
      assert.equal(await clock(), before.clock - 5, label);
    }
  });

  // Writes `value` under `key` in the page's store, then keeps the page from
  // writing again before the reload (its saves on leaving fail, as in a
  // full store), so the reload finds exactly what the test put there.
  const plant = (page, key, value) => page.evaluate(async ([key, value]) => {
    const db = await new Promise((ok) => { const r = indexedDB.open("zelvora", 1); r.onsuccess = () => ok(r.result); });
    const tr = db.transaction("records", "readwrite");
    tr.objectStore("records").put(typeof value === "string" ? value : { bytes: new Uint8Array(value), savedAt: 0 }, key);
    await new Promise((ok) => { tr.oncomplete = ok; });
    db.close();
    IDBObjectStore.prototype.put = () => { throw new DOMException("held by the test", "InvalidStateError"); };
  }, [key, value]);
  const storeKeys = (page) => page.evaluate(async () => {
    const db = await new Promise((ok) => { const r = indexedDB.open("zelvora", 1); r.onsuccess = () => ok(r.result); });
    const r = db.transaction("records").objectStore("records").getAllKeys();
    return new Promise((ok) => { r.onsuccess = () => ok(r.result); });
  });
  const statsDropped = (page) => page.evaluate(() => {
    const M = window.Module;
    const at = M._zelvoraStatsBytes();
    return Number(new DataView(M.HEAPU8.buffer, at, M._zelvoraStatsSize()).getBigInt64(20, true));
  });

  test("a damaged or foreign record is set aside with a message, and a new machine starts", async (t) => {
    for (const [what, record] of [["damaged", [90, 69, 76, 86, 83, 78, 65, 80, 1, 0]], ["foreign", "18 medals"]]) {
      const { page } = await open(t);
      await saved(page);
      await plant(page, "machine", record);
      await page.reload();
      await running(page);
      const s = await state(page);
      assert.equal(s.restored, null, what);
      assert.equal(s.credits, 10, what);
      assert.match(await page.textContent("#notice"), /could not be used .*kept aside as 'machine\.set-aside-/, what);
      assert.ok(await page.isVisible("#notice"));
      const keys = await storeKeys(page);
      assert.ok(keys.some((k) => k.startsWith("machine.set-aside-")), JSON.stringify(keys));
      if (what === "damaged") await page.screenshot({ path: path.join(shots, "set-aside.png") });
    }
  });

  // Stats that cannot be used start afresh, set aside with a message; the
  // machine beside them goes on.
  test("a damaged or foreign stats record is set aside, and the stats start afresh", async (t) => {
    const magic = [90, 86, 83, 84, 65, 84, 83, 0];
    const cases = [
      ["cut off", [...magic, 1, 0, 0, 0, 7], /cut off|bytes/],
      ["not stats", [1, 2, 3, 4, 5, 6, 7, 8, 9, 10], /not a stats file/],
      ["foreign", "dropped: 12", /not a record of bytes/],
    ];
    for (const [what, record, reason] of cases) {
      const { page } = await open(t);
      await page.keyboard.press("ArrowLeft");
      await page.clock.runFor(1000);
      await page.keyboard.press("p");
      await saved(page);
      assert.equal(await statsDropped(page), 1, what);
      const line = await page.evaluate(() => window.Module.ccall("zelvoraTraceLine", "string", [], []));
      await plant(page, "stats", record);
      await page.reload();
      await running(page);
      const s = await state(page);
      assert.equal(s.restored.trace, line, what);
      assert.equal(await statsDropped(page), 0, what);
      const notice = await page.textContent("#notice");
      assert.match(notice, /The kept stats could not be used \(.*\), so they start afresh\. The old record is kept aside as 'stats\.set-aside-/, what);
      assert.match(notice, reason, what);
      assert.doesNotMatch(notice, /machine/, what);
      const keys = await storeKeys(page);
      assert.ok(keys.includes("machine") && keys.some((k) => k.startsWith("stats.set-aside-")), JSON.stringify(keys));
      // The next save keeps the fresh stats again.
      await page.keyboard.press("p");
      await saved(page);
      assert.ok((await storeKeys(page)).includes("stats"), what);
      if (what === "cut off") await page.screenshot({ path: path.join(shots, "stats-set-aside.png") });
    }
  });

  test("a full store: a message, and the last save is kept", async (t) => {
    const { page } = await open(t, { init: () => {
      const put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function (...args) {
        if (window.storeFull) throw new DOMException("the quota is used up", "QuotaExceededError");
        return put.apply(this, args);
      };
    } });
    await page.keyboard.press("p");
    await saved(page);
    const kept = await page.evaluate(() => window.Module.ccall("zelvoraTraceLine", "string", [], []));
    await page.keyboard.press("p");
    await page.evaluate(() => { window.storeFull = true; });
    await page.keyboard.press("ArrowLeft");
    await page.clock.runFor(2000);
    await page.waitForFunction(() => window.zelvoraPage.saveError !== "");
    assert.match(await page.textContent("#notice"), /could not be saved \(the browser's storage is full\); the last save is kept/);
    await page.evaluate(() => { window.zelvoraPage.saves = -1000; });
    await page.reload();
    await running(page);
    assert.equal((await state(page)).restored.trace, kept);
  });

  test("a snapshot the desktop program wrote imports and plays on; an export reads natively", async (t) => {
    const dir = mkdtempSync(path.join(tmpdir(), "zelvora-page-"));
    const file = path.join(dir, "machine.state");
    const assets = path.join(build, "assets");
    execFileSync(nativeReplay, ["--assets", assets, "--replay", path.join(replayDir, "spend.replay"),
                                "--ticks", "60", "--save-state", file]);
    const nativeLine = (state, ticks) => execFileSync(nativeReplay, ["--assets", assets, "--state", state,
      "--ticks", String(ticks), "--trace"], { encoding: "utf8" }).trim().split("\n").pop();
    const { page, problems } = await open(t);
    await page.keyboard.press("p");
    await page.setInputFiles("#import-file", file);
    await page.waitForFunction(() => /goes on from tick 60/.test(window.zelvoraPage.notice));
    const line = () => page.evaluate(() => window.Module.ccall("zelvoraTraceLine", "string", [], []));
    assert.equal(await line(), nativeLine(file, 60));
    await page.keyboard.press("p");
    await page.clock.runFor(2000);
    const ticks = (await state(page)).ticks;
    assert.ok(ticks > 60);
    assert.equal(await line(), nativeLine(file, ticks));
    // The export is the same kind of file: the runner goes on from it.
    await page.keyboard.press("p");
    const [download] = await Promise.all([page.waitForEvent("download"), page.click("#export-button")]);
    const exported = path.join(dir, "exported.state");
    await download.saveAs(exported);
    assert.equal(download.suggestedFilename(), "machine.state");
    assert.equal(nativeLine(exported, ticks), await line());
    // A file that is not a snapshot is refused; the machine plays on.
    const bad = path.join(dir, "bad.state");
    writeFileSync(bad, "not a machine");
    await page.setInputFiles("#import-file", bad);
    await page.waitForFunction(() => /not a saved machine/.test(window.zelvoraPage.notice));
    assert.equal((await state(page)).ticks, ticks);
    assert.deepEqual(problems, []);
  });
});

// What the page costs while nobody plays: a tick that changes only the
// machine touches none of the page's elements (no style or layout work), and
// the audio context rests between cues (a running one costs CPU in silence).
describe("idle", () => {
  test("ticks that change only the machine leave the page's elements alone", async (t) => {
    const { page } = await open(t);
    await page.keyboard.press("ArrowUp");  // starts the sound, drops nothing
    await page.clock.runFor(3000);         // past the set-up's first payouts
    await page.evaluate(() => {
      window.changes = [];
      new MutationObserver((list) => {
        for (const m of list) window.changes.push(`${m.type} #${m.target.id || m.target.nodeName} ${m.attributeName || ""}`);
      }).observe(document.body, { subtree: true, attributes: true, childList: true, characterData: true });
    });
    const before = await state(page);
    await page.clock.runFor(2000);
    const after = await state(page);
    assert.equal(after.ticks, before.ticks + 10);
    assert.equal(after.credits, before.credits);
    assert.deepEqual(await page.evaluate(() => window.changes), []);
  });

  test("the audio context rests after the last cue and wakes for the next", async (t) => {
    const { page, problems } = await open(t);
    await page.keyboard.press("p");  // starts the sound; the machine holds, so no cue comes
    await page.waitForFunction(() => window.zelvoraPage.audio === "running");
    await page.clock.runFor(3000);
    await page.waitForFunction(() => window.zelvoraPage.audio === "resting");
    assert.equal(await page.isVisible("#sound-hint"), false, "resting is not blocked");
    for (let i = 1; i <= 2; i++) {
      await page.evaluate(() => window.Module.zelvoraPlayCue("coin.wav"));
      await page.waitForFunction((n) => window.zelvoraPage.cuesPlayed >= n && window.zelvoraPage.audio === "running", i);
      await page.waitForFunction((n) => window.zelvoraPage.cuesEnded >= n, i);
      await page.clock.runFor(3000);
      await page.waitForFunction(() => window.zelvoraPage.audio === "resting");
    }
    assert.deepEqual(problems, []);
  });
});

describe("offline and the site", () => {
  test("after one visit the page plays offline", async (t) => {
    const own = await startServer({ siteDir, replayDir });
    let closed = false;
    t.after(() => { if (!closed) return own.close(); });
    const context = await browser.newContext();
    t.after(() => context.close());
    const page = await context.newPage();
    const problems = [];
    page.on("pageerror", (e) => problems.push(e.message));
    await page.goto(own.url);
    await running(page);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(async () => (await (await caches.open("zelvora-site")).keys()).length >= 14);
    await page.keyboard.press("p");
    await saved(page);
    const line = await page.evaluate(() => window.Module.ccall("zelvoraTraceLine", "string", [], []));
    await own.close();
    closed = true;
    await page.reload();
    await running(page);
    assert.equal((await state(page)).restored.trace, line);
    await page.screenshot({ path: path.join(shots, "offline.png") });
    assert.deepEqual(problems, []);
  });

  test("favicon, manifest and icons are served", async () => {
    for (const [name, type] of [["favicon.ico", "image/x-icon"], ["manifest.webmanifest", "application/manifest+json"],
                                ["icons/zelvora-256.png", "image/png"], ["sw.js", "text/javascript"]]) {
      const response = await fetch(server.url + name);
      assert.equal(response.status, 200, name);
      assert.equal(response.headers.get("content-type"), type, name);
    }
    const manifest = await (await fetch(server.url + "manifest.webmanifest")).json();
    for (const icon of manifest.icons) {
      const response = await fetch(server.url + icon.src);
      assert.equal(response.status, 200, icon.src);
      const bytes = Buffer.from(await response.arrayBuffer());
      const [w, h] = icon.sizes.split("x").map(Number);
      assert.deepEqual([bytes.readUInt32BE(16), bytes.readUInt32BE(20)], [w, h], icon.src);
    }
  });

  test("cues the browser cannot decode leave no unhandled errors", async (t) => {
    const { page, problems } = await open(t, { init: () => {
      const real = AudioContext.prototype.decodeAudioData;
      AudioContext.prototype.decodeAudioData = function (buffer, ...rest) {
        return real.call(this, new ArrayBuffer(16), ...rest);
      };
    } });
    await page.keyboard.press("ArrowUp");
    await page.waitForFunction(() => window.zelvoraPage.cuesFailed >= 8);
    await page.keyboard.press("ArrowLeft");
    await page.clock.runFor(3000);
    assert.deepEqual(problems, []);
  });
});
