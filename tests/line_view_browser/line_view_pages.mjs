// The line's view in a real browser (Debian's chromium, driven by playwright-core): each page's
// figures against the seed the test filed, a filter changed, a board's PDF and JSON, a serial
// that is markup shown as text, a run filed while the pages are open, a tablet's width.
// Environment: LINE_VIEW_URL, SHOTS (folder for screenshots), CHROMIUM, BATCH_COMMAND (JSON
// array: a batch run that files one entry of serial SN-LIVE), PDFTOTEXT_OUT (a file path).
import { chromium } from 'playwright-core';
import { spawnSync, execFileSync } from 'node:child_process';
import { writeFileSync, mkdirSync } from 'node:fs';

const base = process.env.LINE_VIEW_URL;
const shots = process.env.SHOTS;
const markup = '<img src=x onerror=alert(1)>';
mkdirSync(shots, { recursive: true });
let passed = 0;
const failures = [];
function check(what, ok, detail = '') {
  if (ok) passed++;
  else { failures.push(what + (detail ? ': ' + detail : '')); console.log('FAIL: ' + what + (detail ? ': ' + detail : '')); }
}

// Whether the element shows the text within the time, asked from here: the pages' policy allows
// no script to be evaluated in them, the browser driver's own included.
async function shows(page, selector, text, ms) {
  const until = Date.now() + ms;
  do {
    if ((await page.locator(selector).innerText().catch(() => '')).includes(text)) return true;
    await new Promise((r) => setTimeout(r, 50));
  } while (Date.now() < until);
  return false;
}

const browser = await chromium.launch({ executablePath: process.env.CHROMIUM, args: ['--no-sandbox'] });
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 }, locale: 'ru-RU' });
  const dialogs = [];
  const problems = [];
  context.on('page', (p) => {
    p.on('dialog', (d) => { dialogs.push(d.message()); d.dismiss(); });
    p.on('pageerror', (e) => problems.push(String(e)));
    p.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  });
  const page = await context.newPage();
  const cells = (selector) => page.$$eval(selector + ' td', (tds) => tds.map((td) => td.innerText.trim()));

  // Линия: the seed's counts today and over the span.
  await page.goto(base + '/');
  check('Линия: today', JSON.stringify(await cells('#today')) === JSON.stringify(['5', '4', '1', '60,0 %']),
        JSON.stringify(await cells('#today')));
  check('Линия: span', JSON.stringify(await cells('#span')) === JSON.stringify(['7', '5', '2', '57,1 %']),
        JSON.stringify(await cells('#span')));
  const stations = await page.$$eval('#stations tbody tr', (rows) => rows.map((r) => r.innerText.replace(/\s+/g, ' ').trim()));
  check('Линия: per station', stations.join('|') === 'ST-1 4 3 1 50,0 %|ST-2 3 2 1 66,7 %', stations.join('|'));
  const axes = await page.$$eval('svg.chart .axis-name', (t) => t.map((x) => x.textContent));
  check('Линия: axes with units', axes.includes('Выход, %') && axes.includes('Отказов, шт.'), axes.join('|'));
  await page.screenshot({ path: shots + '/line.png', fullPage: true });

  // Каналы: the 32 channels, every one tested by the seed's eight counted tests.
  await page.goto(base + '/channels');
  const channelRows = await page.$$eval('#capability tbody tr', (rows) => rows.map((r) => r.children[1].innerText.trim()));
  check('Каналы: 32 channels', channelRows.length === 32, String(channelRows.length));
  check('Каналы: eight counted tests of each', channelRows.every((n) => n === '8'), channelRows.join(','));
  check('Каналы: a chart per channel', (await page.locator('.channel-grid figure').count()) === 32);
  await page.screenshot({ path: shots + '/channels.png', fullPage: true });

  // Журнал: every entry, the markup serial as text, then a filter.
  await page.goto(base + '/journal');
  check('Журнал: all entries', (await page.locator('#entries tbody tr[data-id]').count()) === 10);
  const journalText = await page.locator('#entries').innerText();
  check('Журнал: markup serial shown as text', journalText.includes(markup));
  check('Журнал: no element made of it', (await page.locator('#entries img').count()) === 0);
  await page.screenshot({ path: shots + '/journal.png', fullPage: true });
  await page.selectOption('select[name=verdict]', 'НЕ ГОДЕН');
  await Promise.all([page.waitForURL(/verdict=/), page.click('form.filters button[type=submit]')]);
  const failedSerials = await page.$$eval('#entries tbody tr[data-id] td:nth-child(3)', (t) => t.map((x) => x.innerText));
  check('Журнал: filter НЕ ГОДЕН', failedSerials.length === 3 && failedSerials.includes(markup) && failedSerials.includes('SN-B2'),
        failedSerials.join('|'));
  await page.screenshot({ path: shots + '/journal-filtered.png', fullPage: true });

  // Плата: the markup serial's own page, then a board's history, PDF and JSON.
  await page.goto(base + '/board?serial=' + encodeURIComponent(markup));
  check('Плата: markup serial as text', (await page.locator('#serial').innerText()) === markup);
  await page.goto(base + '/board?serial=SN-A2');
  check('Плата: history', (await page.locator('#history tbody tr[data-id]').count()) === 2);
  await page.screenshot({ path: shots + '/board.png', fullPage: true });
  const pdfHref = await page.locator('#history a.pdf').first().getAttribute('href');
  const pdf = await page.request.get(base + pdfHref);
  check('Плата: PDF served', pdf.ok() && pdf.headers()['content-type'] === 'application/pdf');
  const pdfFile = shots + '/board.pdf';
  writeFileSync(pdfFile, await pdf.body());
  const text = execFileSync('pdftotext', ['-layout', pdfFile, '-'], { encoding: 'utf8' });
  check('Плата: PDF names the board', text.includes('SN-A2') && text.includes('Петров'), text.slice(0, 200));
  check('Плата: PDF of the retest, dated as filed', text.includes('00:25:00') && text.includes('ГОДЕН'), text.slice(0, 400));
  const jsonHref = await page.locator('#history a.json').first().getAttribute('href');
  const json = await (await page.request.get(base + jsonHref)).json();
  check('Плата: JSON of the entry', JSON.stringify(json).includes('"SN-A2"'));

  // Live: Журнал and Линия open while a batch run files an entry.
  const journal = await context.newPage();
  await journal.goto(base + '/journal');
  const line = await context.newPage();
  await line.goto(base + '/');
  // The page's own script has opened its event stream.
  for (const p of [journal, line]) check('live stream opened', await shows(p, '#live-state', 'обновляется', 5000));
  const command = JSON.parse(process.env.BATCH_COMMAND);
  const run = spawnSync(command[0], command.slice(1), { encoding: 'utf8', timeout: 60000 });
  const filed = Date.now();
  check('batch run filed', run.status === 0, run.stderr);
  for (const [name, p, selector] of [['Журнал', journal, '#entries'], ['Линия', line, '#latest']]) {
    const ok = await shows(p, selector, 'SN-LIVE', 2000 - (Date.now() - filed));
    check(name + ': the new entry within 2 s without reloading', ok, (Date.now() - filed) + ' ms');
  }
  await journal.bringToFront();
  await journal.screenshot({ path: shots + '/journal-live.png', fullPage: false });

  // A tablet held upright: nothing wider than the screen but the tables that scroll.
  const tablet = await browser.newContext({ viewport: { width: 768, height: 1024 }, locale: 'ru-RU', hasTouch: true });
  const tp = await tablet.newPage();
  for (const [name, path] of [['line', '/'], ['journal', '/journal'], ['channels', '/channels']]) {
    await tp.goto(base + path);
    const wide = await tp.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    check('tablet ' + name + ': fits the width', wide <= 1, wide + ' px too wide');
    await tp.screenshot({ path: shots + '/tablet-' + name + '.png', fullPage: false });
  }
  await tablet.close();

  check('no dialog ever opened', dialogs.length === 0, dialogs.join('|'));
  check('no script error or refused script', problems.length === 0, problems.join('|'));
} finally {
  await browser.close();
}
console.log(`${passed} passed, ${failures.length} failed`);
process.exit(failures.length ? 1 : 0);
