// The levels page in a real browser: zuzuviz serve on pictures made with
// the tool, the page in headless Chromium driven by Playwright, and what a
// user does and sees: drags, clicks, keys, typing, screenshots, and saved
// files compared with the tool's own.  Exits 77 (a skip for CTest) with
// the reason when Playwright or a browser is missing.
//
//   ZUZUVIZ_TOOL=build/cli/zuzuviz ZUZUVIZ_WORK=/tmp/levels-page node web/tests/levels_page.test.mjs
import { after } from 'node:test';
import { launchBrowser, stopServers } from './support.mjs';
import { editingTests } from './levels_editing.mjs';
import { toolTests } from './levels_tools.mjs';
import { viewerTests } from './levels_viewer.mjs';
import { stateTests } from './levels_state.mjs';
import { reportTests } from './report_page.mjs';
import { automaticTests } from './levels_automatic.mjs';

const browser = await launchBrowser();
after(async () => {
  stopServers();
  await browser.close();
});

editingTests(browser);
toolTests(browser);
viewerTests(browser);
stateTests(browser);
reportTests(browser);
automaticTests(browser);
