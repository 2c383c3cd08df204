// axe-core on a page in Debian's Chromium through puppeteer-core: prints
// the violations as JSON, one list per width and scheme.
// Usage: node web_checks.js NODE_MODULES CHROMIUM PAGE.html
const [modules, chromium, page] = process.argv.slice(2);
const puppeteer = require(`${modules}/puppeteer-core`);
const axePath = require.resolve(`${modules}/axe-core/axe.min.js`);

(async () => {
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--allow-file-access-from-files'],
  });
  const results = {};
  try {
    for (const [name, width, height] of [['desktop', 1280, 900],
                                         ['phone', 390, 844]]) {
      for (const scheme of ['light', 'dark']) {
        const tab = await browser.newPage();
        await tab.setViewport({width, height, isMobile: name === 'phone'});
        await tab.emulateMediaFeatures(
            [{name: 'prefers-color-scheme', value: scheme}]);
        await tab.goto('file://' + page, {waitUntil: 'load'});
        await tab.addScriptTag({path: axePath});
        const found = await tab.evaluate(async () => {
          const r = await axe.run(document, {resultTypes: ['violations']});
          return r.violations.map(v => ({
            id: v.id,
            help: v.help,
            nodes: v.nodes.slice(0, 3).map(n => n.target.join(' ') + ': ' +
                                            n.failureSummary),
          }));
        });
        results[`${name} ${scheme}`] = found;
        await tab.close();
      }
    }
  } finally {
    await browser.close();
  }
  process.stdout.write(JSON.stringify(results, null, 1) + '\n');
})().catch(e => {
  process.stderr.write(String(e && e.stack || e) + '\n');
  process.exit(2);
});
