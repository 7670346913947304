// The settings window against the real program (its test build, build/dovuv-avuzora-vuve-deneme, so
// that a copy already running on this machine does not take its start over) on a data folder of its
// own, without a display, so that it prints the window's address: a change on the device page
// reaches taninanlar.json, and the next run of the host reads it back.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { mkdtemp, mkdir, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { anahtar } from './destek/durum_ornegi.mjs';
import { BEKLEME_SINIRI, bekle, tarayiciAc, temizOlmali } from './destek/tarayici.mjs';

const kok = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const PROGRAM = process.env.PROGRAM ?? resolve(kok, 'build/dovuv-avuzora-vuve-deneme');
const VERI_KLASORU_ADI = 'Dovuv Avuzora Vuve';

let tarayici;
let klasor;

before(async () => {
  tarayici = await tarayiciAc();
  klasor = await mkdtemp(join(tmpdir(), 'ayarlar-program-'));
});
after(async () => {
  await tarayici?.kapat();
  if (klasor) await rm(klasor, { recursive: true, force: true });
});

// The program with `--ayarlar` on the test's data folder and free ports; resolves with the
// settings window's address and a function that ends the program.
async function programBaslat() {
  const ortam = { ...process.env };
  for (const ad of ['DISPLAY', 'WAYLAND_DISPLAY', 'RAVEZ_SANAL_MAKINE']) delete ortam[ad];
  Object.assign(ortam, {
    APPDATA: klasor,
    HOME: klasor,
    XDG_CONFIG_HOME: join(klasor, 'config'),
    COMPUTERNAME: 'DENEME-PC',
    RAVEZ_DENEME_PORTLARI: '0,0,0',
    RAVEZ_DENEME_TEK_ORNEK_PORTU: '0',
  });
  const cocuk = spawn(PROGRAM, ['--ayarlar'], { env: ortam, stdio: ['ignore', 'pipe', 'inherit'] });
  const adres = await new Promise((tamam, red) => {
    const zaman = setTimeout(() => red(new Error('ayarlar penceresinin adresi gelmedi')), BEKLEME_SINIRI);
    createInterface({ input: cocuk.stdout }).on('line', (s) => {
      if (!s.startsWith('ayarlar penceresi: ')) return;
      clearTimeout(zaman);
      tamam(s.slice('ayarlar penceresi: '.length));
    });
    cocuk.on('exit', (kod) => red(new Error(`program bitti: ${kod}`)));
  });
  return {
    adres,
    kapat: async () => {
      if (cocuk.exitCode !== null) return;
      cocuk.kill('SIGTERM');
      await once(cocuk, 'exit');
    },
  };
}

const depo = () => join(klasor, VERI_KLASORU_ADI, 'taninanlar.json');

test('cihaz sayfasındaki değişiklik taninanlar.json’a yazılır ve sonraki açılışta geçerlidir', async () => {
  await mkdir(join(klasor, VERI_KLASORU_ADI), { recursive: true });
  await writeFile(
    depo(),
    JSON.stringify([{ ad: 'iPad', acik: anahtar(7), tur: 'Ios', panel: [2732, 2048, 120, 264] }], null, 2),
  );

  let p = await programBaslat();
  let s = await tarayici.sayfa(p.adres, { etiket: 'ayarlar', saat: false });
  await s.waitForSelector('.cihaz-karti');
  assert.equal(await s.textContent('.icerik-ust h1'), 'iPad');
  await s.getByRole('switch', { name: 'Ayna', exact: true }).click();
  await s.waitForFunction(() => document.querySelector('[role=switch][aria-label="Ayna"]').getAttribute('aria-checked') === 'true');
  await s.getByRole('combobox', { name: 'Çözünürlük' }).selectOption('1366x1024');
  await s.waitForFunction(() => document.querySelector('select[aria-label="Çözünürlük"]').value === '1366x1024');
  await s.locator('.dizilis-cihaz').focus();
  await s.keyboard.press('ArrowUp');
  await s.waitForFunction(() => document.querySelector('.dizilis-cihaz').getAttribute('aria-label').includes('üstünde'));

  const kayit = await bekle(async () => {
    const [c] = JSON.parse(await readFile(depo(), 'utf8'));
    return c.ayar?.ayna === true && c.ayar?.yerlesim === 'Ust' && c;
  });
  assert.deepEqual(kayit.ayar.cozunurluk, [1366, 1024]);
  assert.equal(kayit.ayar.kayma, null);
  assert.equal(kayit.acik, anahtar(7));
  await temizOlmali(s);
  await s.kapat();
  await p.kapat();

  // The next run's host reads the stored settings: the page shows them as the session will use them.
  p = await programBaslat();
  s = await tarayici.sayfa(p.adres, { etiket: 'ayarlar', saat: false });
  await s.waitForSelector('.cihaz-karti');
  assert.equal(await s.getAttribute('[role=switch][aria-label="Ayna"]', 'aria-checked'), 'true');
  assert.equal(await s.inputValue('select[aria-label="Çözünürlük"]'), '1366x1024');
  assert.match(await s.getAttribute('.dizilis-cihaz', 'aria-label'), /üstünde/);
  await temizOlmali(s);
  await s.kapat();
  await p.kapat();
});
