// The browser build end to end, in Debian's Chromium driven by playwright-core:
//   session: a scripted session on a phone-sized touch screen (the input script's taps sent as
//            real touches, frame by frame), whose event trace must equal the desktop build's for
//            the same script and seed, and whose last picture must be close to the desktop's
//            golden image; nothing may go to the browser console as an error.
//   panels:  on a 360x640 touch-only screen every panel of the interface opens by touch; turning
//            the phone lays the interface out again, a hidden page pauses the game, and a perk
//            bought is kept in the browser's storage, and a drawing context lost comes back.
// node tests/web/web_e2e.js session --site DIR --out DIR --script FILE --frames N --native-trace FILE --golden PNG
// node tests/web/web_e2e.js panels --site DIR --out DIR
// node tests/web/web_e2e.js levels --site DIR --out DIR --levels A,B --frames N --native-dir DIR
//   each level played by the best bot: the page's trace must equal DIR/<level>.jsonl
// node tests/web/web_e2e.js bench --site DIR --out DIR [--size 1280x720]   (figures, no judgement)
"use strict";
const fs = require("fs");
const http = require("http");
const path = require("path");
const { chromium } = require(path.join(__dirname, "..", "..", "node_modules", "playwright-core"));

const kMinPsnr = 30;  // dB, RGB, against the desktop's golden image

function options(argv) {
  const o = { mode: argv[2] };
  for (let i = 3; i + 1 < argv.length; i += 2) o[argv[i].replace(/^--/, "")] = argv[i + 1];
  return o;
}

// The page's files on a free port of this machine.
function serve(dir) {
  const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".data": "application/octet-stream",
                  ".png": "image/png" };
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, "http://x").pathname).replace(/^\/+/, "") || "index.html";
    const file = path.join(dir, path.normalize(name));
    if (!file.startsWith(dir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    const body = fs.readFileSync(file);
    res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream", "Content-Length": body.length });
    res.end(body);
  });
  return new Promise(resolve => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// `dpr`: the device's pixels to a page pixel (3 on many phones); the game's screen has that many
// more pixels than the page.
async function openGame(browser, url, size, problems, dpr = 1) {
  const context = await browser.newContext({ viewport: size, isMobile: true, hasTouch: true, deviceScaleFactor: dpr });
  const page = await context.newPage();
  page.on("console", m => { if (m.type() === "error") problems.push("console error: " + m.text()); });
  page.on("pageerror", e => problems.push("page error: " + e.message));
  const t0 = Date.now();
  await page.goto(url);
  await page.evaluate(() => window.orvan.ready);
  const menuMs = Date.now() - t0;
  // The loading screen fades out over the game.
  await page.waitForFunction(() => getComputedStyle(document.getElementById("loading")).opacity === "0");
  const cdp = await context.newCDPSession(page);
  return { page, cdp, menuMs, size, dpr };
}

// Touches as the desktop's script holds them (screen pixels from the bottom-left), sent to the
// page as the browser's own touch events (page pixels from the top-left).
class Fingers {
  constructor(game) { this.game = game; this.down = new Map(); }
  point(id, pos) {
    const d = this.game.dpr;
    return { x: pos[0] / d, y: this.game.size.height - pos[1] / d, id, radiusX: 1, radiusY: 1, force: 1 };
  }
  async send(type, changedId, pos) {
    if (type === "touchEnd" || type === "touchCancel") this.down.delete(changedId);
    else this.down.set(changedId, this.point(changedId, pos));
    await this.game.cdp.send("Input.dispatchTouchEvent", { type, touchPoints: [...this.down.values()] });
  }
}

// The script's events by frame: taps become a finger down on their frame and up on the next.
function framesOf(script) {
  const byFrame = new Map();
  const add = (f, e) => { if (!byFrame.has(f)) byFrame.set(f, []); byFrame.get(f).push(e); };
  for (const e of script.events || script) {
    const finger = e.finger || 0;
    if (e.type === "tap") { add(e.frame, ["touchStart", finger, e.pos]); add(e.frame + 1, ["touchEnd", finger, e.pos]); }
    else if (e.type === "touchDown") add(e.frame, ["touchStart", finger, e.pos]);
    else if (e.type === "touchMove") add(e.frame, ["touchMove", finger, e.pos]);
    else if (e.type === "touchUp") add(e.frame, ["touchEnd", finger, e.pos]);
    else throw new Error("the browser session sends touches only, not " + e.type);
  }
  return [...byFrame.entries()].sort((a, b) => a[0] - b[0]);
}

// Runs the page's frames up to `frame` (exclusive), then sends that frame's touches.
async function playScript(game, script, frames) {
  const fingers = new Fingers(game);
  let at = 0;
  for (const [frame, events] of framesOf(script)) {
    if (frame > at) await game.page.evaluate(n => window.orvan.step(n), frame - at);
    at = Math.max(at, frame);
    for (const [type, id, pos] of events) await fingers.send(type, id, pos);
  }
  await game.page.evaluate(n => window.orvan.step(n), Math.max(0, frames - at));
}

// PSNR over the colour channels, and the share of pixels off by more than 8 in a channel,
// measured in a blank page from the two PNG files.
async function compareImages(browser, aPng, bPng) {
  const page = await browser.newPage();
  const result = await page.evaluate(async ([a, b]) => {
    const load = async src => { const i = new Image(); i.src = "data:image/png;base64," + src; await i.decode(); return i; };
    const [ia, ib] = await Promise.all([load(a), load(b)]);
    if (ia.width !== ib.width || ia.height !== ib.height) return { sameSize: false };
    const pixels = img => {
      const c = document.createElement("canvas");
      c.width = img.width; c.height = img.height;
      const g = c.getContext("2d");
      g.drawImage(img, 0, 0);
      return g.getImageData(0, 0, img.width, img.height).data;
    };
    const pa = pixels(ia), pb = pixels(ib);
    let se = 0, off = 0;
    for (let i = 0; i < pa.length; i += 4) {
      let worst = 0;
      for (let k = 0; k < 3; ++k) { const d = pa[i + k] - pb[i + k]; se += d * d; worst = Math.max(worst, Math.abs(d)); }
      if (worst > 8) ++off;
    }
    const n = pa.length / 4;
    const mse = se / (n * 3);
    return { sameSize: true, psnr: mse === 0 ? Infinity : 10 * Math.log10(255 * 255 / mse), off: off / n };
  }, [fs.readFileSync(aPng).toString("base64"), fs.readFileSync(bPng).toString("base64")]);
  await page.close();
  return result;
}

function firstDifference(a, b) {
  const la = a.split("\n"), lb = b.split("\n");
  for (let i = 0; i < Math.max(la.length, lb.length); ++i)
    if (la[i] !== lb[i]) return `line ${i + 1}:\n  browser: ${la[i] ?? "(none)"}\n  desktop: ${lb[i] ?? "(none)"}`;
  return "";
}

async function session(browser, base, o, problems) {
  const script = JSON.parse(fs.readFileSync(o.script, "utf8"));
  const frames = Number(o.frames);
  const game = await openGame(browser, base + "/index.html?lockstep=1&events=1&seed=1", { width: 360, height: 640 }, problems);
  console.log(`demo menu shown ${game.menuMs} ms after the page was asked for`);
  await playScript(game, script, frames);
  const trace = await game.page.evaluate(() => window.orvan.trace());
  fs.writeFileSync(path.join(o.out, "browser.jsonl"), trace || "");
  const native = fs.readFileSync(o["native-trace"], "utf8");
  if (trace === null) problems.push("the page wrote no event trace");
  else if (trace !== native) problems.push("the event traces differ at " + firstDifference(trace, native));
  else console.log(`event traces identical: ${native.split("\n").length - 1} events over ${frames} frames`);
  if (native.split("\n").length < 10) problems.push("the desktop's trace is too short to prove anything");
  // The session is what a new player does first: a tower built by touch, then a wave called.
  for (const [event, what] of [["onTowerConstructedE", "a tower built"], ["onNewWaveE", "a wave called"]])
    if (!native.includes(`"event":"${event}"`)) problems.push(`the session's taps no longer lead to ${what} (tests/web/session_360x640.json)`);

  const shot = path.join(o.out, "browser.png");
  await game.page.screenshot({ path: shot });
  const d = await compareImages(browser, shot, o.golden);
  if (!d.sameSize) problems.push(`${shot} and ${o.golden} differ in size`);
  else {
    console.log(`picture against the desktop's golden image: PSNR ${d.psnr.toFixed(1)} dB (at least ${kMinPsnr}), ` +
                `${(d.off * 100).toFixed(2)}% of pixels off by more than 8`);
    if (!(d.psnr >= kMinPsnr)) problems.push(`the picture is too far from the golden image (${d.psnr.toFixed(1)} dB)`);
  }
  // The game going on mid-wave, each frame drawn (reported, not judged).
  const ms = await game.page.evaluate(() => window.orvan.measureFrames(120));
  console.log(`frame time mid-wave (game and drawing, 120 frames): ${ms.toFixed(2)} ms`);
  await game.page.context().close();
}

// The best bot plays each level in the page as the desktop build played it (same seed, same
// frames of 1/60 s): the whole trace, perks, abilities and all, must be the same.
async function levels(browser, base, o, problems) {
  const frames = Number(o.frames);
  for (const level of o.levels.split(",")) {
    const game = await openGame(browser, `${base}/index.html?lockstep=1&events=1&seed=1&bot=auto&level=${level}`,
                                { width: 1280, height: 720 }, problems);
    await game.page.evaluate(n => window.orvan.step(n), frames);
    const trace = await game.page.evaluate(() => window.orvan.trace());
    await game.page.context().close();
    fs.writeFileSync(path.join(o.out, level + ".browser.jsonl"), trace || "");
    const native = fs.readFileSync(path.join(o["native-dir"], level + ".jsonl"), "utf8");
    const events = native.split("\n").length - 1;
    if (trace !== native) problems.push(`${level}: the event traces differ at ` + firstDifference(trace || "", native));
    else if (events < 100) problems.push(`${level}: only ${events} events; the bot did not play`);
    else console.log(`${level}: event traces identical (${events} events over ${frames} frames)`);
  }
}

// ------------------------------------------------------------------ panels

class Screen {
  constructor(game, problems) { this.game = game; this.fingers = new Fingers(game); this.problems = problems; this.nextId = 1; }
  async widgets() { return this.game.page.evaluate(() => window.orvan.widgets()); }
  async step(n) { await this.game.page.evaluate(k => window.orvan.step(k), n); }
  // The screen in pixels.
  get width() { return this.game.size.width * this.game.dpr; }
  get height() { return this.game.size.height * this.game.dpr; }
  // The first drawn widget whose path ends with `p`, on the screen.
  async find(p) {
    const all = await this.widgets();
    const { width, height } = this;
    return all.find(w => (w.path === p || w.path.endsWith("/" + p)) && w.alpha > 0.01 &&
                         w.rect[0] < width && w.rect[1] < height && w.rect[0] + w.rect[2] > 0 && w.rect[1] + w.rect[3] > 0);
  }
  // A tap at a place of the phone's screen in page pixels from the bottom-left (the same place on
  // a screen of any pixel ratio).
  async tapAt(pos, frames = 20) { await this.touch([pos[0] * this.game.dpr, pos[1] * this.game.dpr], frames); }
  async touch(pos, frames) {
    const id = this.nextId++;
    await this.fingers.send("touchStart", id, pos);
    await this.step(1);
    await this.fingers.send("touchEnd", id, pos);
    await this.step(frames);
  }
  async tap(p, frames = 20) {
    const w = await this.find(p);
    if (!w) { this.problems.push(`nothing to tap at ${p}`); return false; }
    await this.touch([w.rect[0] + w.rect[2] / 2, w.rect[1] + w.rect[3] / 2], frames);
    return true;
  }
  // The panel is drawn and lies entirely on the screen.
  async expectPanel(name, p) {
    const w = await this.find(p);
    const { width, height } = this;
    if (!w) { this.problems.push(`${name}: ${p} is not shown`); return; }
    const [x, y, ww, hh] = w.rect;
    if (x < -0.5 || y < -0.5 || x + ww > width + 0.5 || y + hh > height + 0.5)
      this.problems.push(`${name}: ${p} reaches past the ${width}x${height} screen (${w.rect.map(v => v.toFixed(0))})`);
    else console.log(`${name}: shown (${p}, ${width}x${height} pixels)`);
  }
}

async function panels(browser, base, o, problems, dpr) {
  const game = await openGame(browser, base + "/index.html?lockstep=1&seed=1", { width: 360, height: 640 }, problems, dpr);
  const s = new Screen(game, problems);
  await s.step(2);
  await s.expectPanel("demo menu", "DemoMenu/Frame");
  // FixedPath, the first level of the menu.
  await s.tap("Frame/Button", 30);
  await s.expectPanel("HUD", "HUD/TopLeft");
  await s.expectPanel("ability bar", "AbilityButtons/Bar");
  // A free tile of the platform in the middle: the build bar.
  await s.tapAt([240, 322], 30);
  await s.expectPanel("build bar", "BuildButtons/Bar");
  await s.tap("Bar/BuildButton", 200);
  // The tower just built: the tower view.
  await s.tapAt([240, 322], 30);
  await s.expectPanel("tower view", "TowerView/TowerPanel");
  await s.tap("ButPriority", 10);
  await s.tapAt([60, 560], 30);  // the grass, away from everything: the view closes
  if (await s.find("TowerView/TowerPanel")) problems.push("tower view: a tap beside it does not close it");
  await s.tap("ButPerk", 40);
  await s.expectPanel("perk menu", "PerkMenu");
  await s.tap("Detail/ButClose", 40);
  await s.tap("ButMenu", 40);
  await s.expectPanel("pause menu", "PauseMenu/Box");
  await s.tap("PauseMenu/Box/Buttons/ButResume", 40);
  if (await s.find("PauseMenu/Box")) problems.push("pause menu: Resume does not close it");
  // An ability aimed by touch: its button, then the ground.
  await s.tap("Bar/AbilityButton", 10);
  await s.tapAt([150, 420], 30);
  // Wave after wave at eight times the speed with one tower defending: the game-over screen.
  await s.tap("ButSpawn", 10);
  await s.tap("ButFF8", 10);
  for (let i = 0; i < 80 && !(await s.find("GameOver/Box")); ++i) {
    if (await s.find("ButSpawn")) await s.tap("ButSpawn", 10);
    await s.step(300);
  }
  await s.expectPanel("game over", "GameOver/Box");
  await game.page.screenshot({ path: path.join(o.out, `panels_game_over_x${dpr}.png`) });
  await game.page.context().close();
}

// ------------------------------------------------------------------ bench

// The time from asking for the page to the demo menu on the screen (best of five fresh loads),
// and the frame time in the middle of the Maze level's second wave with the best bot playing.
async function bench(browser, base, o, problems) {
  const [w, h] = (o.size || "1280x720").split("x").map(Number);
  const loads = [];
  for (let i = 0; i < 5; ++i) {
    const game = await openGame(browser, base + "/index.html", { width: w, height: h }, problems);
    loads.push(game.menuMs);
    await game.page.context().close();
  }
  loads.sort((a, b) => a - b);
  console.log(`demo menu after ${loads[0]} ms (best of five; median ${loads[2]} ms)`);
  const game = await openGame(browser, base + "/index.html?lockstep=1&level=Orvan_Demo_Maze&bot=auto&seed=1", { width: w, height: h }, problems);
  await game.page.evaluate(() => window.orvan.step(1260));
  const ms = await game.page.evaluate(() => window.orvan.measureFrames(240));
  console.log(`${w}x${h} Orvan_Demo_Maze mid-wave, game and drawing: ${ms.toFixed(2)} ms a frame (240 frames)`);
  const gameMs = await game.page.evaluate(() => { const t0 = performance.now(); window.orvan.step(600); return (performance.now() - t0) / 600; });
  console.log(`  the game alone (600 frames, one drawn): ${gameMs.toFixed(3)} ms a frame`);
  await game.page.screenshot({ path: path.join(o.out, `bench_${w}x${h}.png`) });
  await game.page.context().close();
}

// A perk bought by touch is kept in the browser's storage: the page loaded again shows it bought.
async function storage(browser, base, o, problems) {
  const url = base + "/index.html?level=Orvan_Demo_FixedPath";
  const context = await browser.newContext({ viewport: { width: 360, height: 640 }, isMobile: true, hasTouch: true, deviceScaleFactor: 1 });
  const page = await context.newPage();
  page.on("console", m => { if (m.type() === "error") problems.push("console error: " + m.text()); });
  const open = async () => {
    await page.goto(url);
    await page.evaluate(() => window.orvan.ready);
    const s = new Screen({ page, cdp: await context.newCDPSession(page), size: { width: 360, height: 640 }, dpr: 1 }, problems);
    await s.step(2);
    await s.tap("ButPerk", 40);
    return s;
  };
  const text = async (s, p) => { const w = await s.find(p); return w ? w.text : ""; };
  let s = await open();
  const gold = Number(await text(s, "Resources/Rsc1/Text"));
  let bought = "";
  for (let i = 1; i <= 12 && !bought; ++i) {
    const b = i === 1 ? "Grid/PerkButton" : "Grid/PerkButton" + i;
    if (!(await s.find(b))) break;
    const cost = await text(s, b + "/TextAlt");
    if (!/^[0-9]+$/.test(cost) || Number(cost) > gold) continue;
    await s.tap(b, 10);
    await s.tap("Detail/ButPurchase", 10);
    const after = await text(s, b + "/TextAlt");
    if (after === "Purchased" || after === cost + " x1") bought = b;
    else await s.step(150);  // refused (not open yet): the message goes, the next one is tried
  }
  if (!bought) { problems.push(`storage: no perk could be bought with ${gold} gold`); await context.close(); return; }
  const stored = await page.evaluate(() => localStorage.getItem("orvan/Orvan_UnlockedPerkCount"));
  if (stored !== "1") problems.push(`storage: the page's storage holds ${stored} bought perks, not 1`);
  s = await open();
  const again = await text(s, bought + "/TextAlt");
  if (again !== "Purchased" && !/ x1$/.test(again)) problems.push(`storage: loaded again, ${bought} says "${again}"`);
  else console.log(`storage: ${bought} bought by touch, still bought when the page is loaded again`);
  await context.close();
}

// The browser takes the drawing context away and gives it back (as phones do with pages in the
// background): the game draws the same picture again.
async function contextLoss(browser, base, o, problems) {
  const game = await openGame(browser, base + "/index.html?lockstep=1&level=Orvan_Demo_FixedPath", { width: 360, height: 640 }, problems);
  const page = game.page;
  await page.evaluate(() => window.orvan.step(60));
  const before = path.join(o.out, "context_before.png"), after = path.join(o.out, "context_after.png");
  await page.screenshot({ path: before });
  await page.evaluate(async () => {
    const lose = document.getElementById("canvas").getContext("webgl2").getExtension("WEBGL_lose_context");
    lose.loseContext();
    await new Promise(r => setTimeout(r, 200));
    lose.restoreContext();
    await new Promise(r => setTimeout(r, 200));
  });
  await page.evaluate(() => window.orvan.step(0));  // the same frame, drawn again
  await page.screenshot({ path: after });
  const d = await compareImages(browser, after, before);
  if (!(d.sameSize && d.psnr >= kMinPsnr)) problems.push(`context lost and back: the picture is not the one before (${d.psnr} dB)`);
  else console.log(`context lost and back: the same picture again (PSNR ${d.psnr.toFixed(1)} dB)`);
  await page.context().close();
}

// The phone turned (the page resized) lays the interface out again at the new size, and a
// hidden page stops the game until it is shown again.
async function phone(browser, base, o, problems) {
  const game = await openGame(browser, base + "/index.html?level=Orvan_Demo_FixedPath", { width: 360, height: 640 }, problems);
  const page = game.page;
  const canvasRect = async () => (await page.evaluate(() => window.orvan.widgets())).find(w => w.path === "Canvas").rect;
  await page.setViewportSize({ width: 640, height: 360 });
  await page.waitForTimeout(300);
  const turned = await canvasRect();
  if (turned[2] !== 640 || turned[3] !== 360) problems.push(`turned to landscape, the interface is laid out at ${turned}`);
  else console.log("landscape: the interface is laid out at 640x360");
  await page.setViewportSize({ width: 360, height: 640 });
  await page.waitForTimeout(300);
  const back = await canvasRect();
  if (back[2] !== 360 || back[3] !== 640) problems.push(`turned back to portrait, the interface is laid out at ${back}`);

  const frame = () => page.evaluate(() => window.orvan.frame());
  const setHidden = hidden => page.evaluate(h => {
    Object.defineProperty(document, "hidden", { value: h, configurable: true });
    Object.defineProperty(document, "visibilityState", { value: h ? "hidden" : "visible", configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
  const before = problems.length;
  const running = await frame();
  await page.waitForTimeout(300);
  if (!(await frame() > running)) problems.push("the game does not run in a shown page");
  await setHidden(true);
  await page.waitForTimeout(100);
  const paused = await frame();
  await page.waitForTimeout(500);
  if (await frame() !== paused) problems.push("the game goes on while the page is hidden");
  await setHidden(false);
  await page.waitForTimeout(300);
  if (!(await frame() > paused)) problems.push("the game does not go on when the page is shown again");
  if (problems.length === before) console.log("hidden page: the game stops, and goes on when it is shown");
  await page.context().close();
}

(async () => {
  const o = options(process.argv);
  fs.mkdirSync(o.out, { recursive: true });
  const site = path.resolve(o.site);
  const server = await serve(site);
  const base = "http://127.0.0.1:" + server.address().port;
  // Software WebGL2 through SwiftShader: the same pictures with or without a GPU.
  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || "/usr/bin/chromium", headless: true,
                                          args: ["--enable-unsafe-swiftshader", "--use-angle=swiftshader", "--ignore-gpu-blocklist"] });
  const problems = [];
  try {
    if (o.mode === "session") await session(browser, base, o, problems);
    else if (o.mode === "panels") {
      // A phone of 360x640 page pixels, with one and with three device pixels to each.
      for (const dpr of [1, 3]) await panels(browser, base, o, problems, dpr);
      await phone(browser, base, o, problems);
      await storage(browser, base, o, problems);
      await contextLoss(browser, base, o, problems);
    }
    else if (o.mode === "bench") await bench(browser, base, o, problems);
    else if (o.mode === "levels") await levels(browser, base, o, problems);
    else throw new Error("mode: session or panels");
  } finally {
    await browser.close();
    server.close();
  }
  for (const p of problems) console.error("FAIL: " + p);
  process.exit(problems.length ? 1 : 0);
})().catch(e => { console.error(e); process.exit(2); });
