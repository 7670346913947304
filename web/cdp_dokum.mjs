// node cdp_dokum.mjs PORT : one memory dump of every browser process plus each page's DOM/layout counters.
import { chromium } from 'playwright-core';
const port = process.argv[2];
const b = await chromium.connectOverCDP(`http://127.0.0.1:${port}`);
const s = await b.newBrowserCDPSession();
const olaylar = [];
s.on('Tracing.dataCollected', (e) => olaylar.push(...e.value));
const bitti = new Promise((r) => s.on('Tracing.tracingComplete', r));
await s.send('Tracing.start', { traceConfig: { includedCategories: ['disabled-by-default-memory-infra', '__metadata'], excludedCategories: ['*'], memoryDumpConfig: { triggers: [] } }, transferMode: 'ReportEvents' });
const d = await s.send('Tracing.requestMemoryDump', { deterministic: true, levelOfDetail: 'detailed' });
await s.send('Tracing.end');
await bitti;
const adlar = {}; const sonuc = { dump: d, surecler: {}, sayfalar: [] };
for (const e of olaylar) if (e.ph === 'M' && e.name === 'process_name') adlar[e.pid] = e.args.name;
for (const e of olaylar) {
  if (e.ph !== 'v' || !e.args?.dumps?.allocators) continue;
  const a = e.args.dumps.allocators; const o = {};
  for (const [ad, v] of Object.entries(a)) {
    if (ad.includes('/')) continue;
    const sz = v.attrs?.size?.value; if (sz) o[ad] = Math.round(parseInt(sz, 16) / 1024);
  }
  const t = e.args.dumps.process_totals || {};
  o._rss = t.resident_set_bytes ? Math.round(parseInt(t.resident_set_bytes, 16) / 1024) : undefined;
  sonuc.surecler[e.pid] = { ad: adlar[e.pid], kb: o };
}
const olc = async (cs) => Object.fromEntries((await cs.send('Performance.getMetrics')).metrics.map((x) => [x.name, x.value]));
const oturumlar = [];
for (const c of b.contexts()) for (const p of c.pages()) {
  const cs = await c.newCDPSession(p);
  await cs.send('Performance.enable');
  oturumlar.push({ p, cs, m0: await olc(cs) });
}
await new Promise((r) => setTimeout(r, 20000));
for (const { p, cs, m0 } of oturumlar) {
  const m1 = await olc(cs); const m = {};
  for (const k of ['LayoutCount', 'RecalcStyleCount', 'TaskDuration', 'ScriptDuration', 'LayoutDuration']) m[k + '_20s'] = +(m1[k] - m0[k]).toFixed(3);
  m.JSHeapUsedSize = m1.JSHeapUsedSize;
  sonuc.sayfalar.push({ url: p.url(), dom: await cs.send('Memory.getDOMCounters'), m });
}
console.log(JSON.stringify(sonuc));
process.exit(0);
