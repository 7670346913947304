// Pairing against the whole program (kabuk-deneme: the shell, a real Host, QUIC on loopback) with
// test tablets: the add-device window in Chromium shows the code the tablet was sent, a refusal
// and an approval reach the tablet, closing the window ends pairing on the host, and the tray
// panel shows the paired tablet's live session.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { kabukBaslat } from './destek/kopru.mjs';
import { bekle, tarayiciAc, temizOlmali } from './destek/tarayici.mjs';

let kabuk;
let tarayici;

before(async () => {
  kabuk = await kabukBaslat();
  tarayici = await tarayiciAc();
});
after(async () => {
  await tarayici?.kapat();
  await kabuk?.kapat();
});

const eslesme = async () => (await kabuk.durum()).eslesme;

// The code a tablet was sent, and the same code on the page.
async function kodlarAyni(s, n) {
  const k = await kabuk.sonraki(n, 'kod');
  assert.match(k.kod ?? '', /^\d{3} \d{3}$/, JSON.stringify(k));
  await s.waitForSelector(`.ce-onay [aria-label="Eşleşme kodu ${k.kod}"]`);
  assert.equal(await s.$$eval('.ce-haneler .hane', (l) => l.map((e) => e.textContent).join('')), k.kod.replace(' ', ''));
  return k.kod;
}

test('gerçek ana makineyle eşleşme: iki tarafta aynı kod, ret, onay, pencere kapanınca eşleşme kapanır', async () => {
  const p = await kabuk.pencere('cihaz-ekle');
  const s = await tarayici.sayfa(p.adres, { etiket: 'cihaz-ekle', saat: kabuk.simdi });
  await s.waitForSelector('.ce-radar');
  await bekle(eslesme);

  // Refused: the tablet hears no, the window reads why.
  kabuk.tablet(1, 'Yabancı Tablet');
  await kodlarAyni(s, 1);
  assert.equal(await s.textContent('.ce-onay h1'), 'Yabancı Tablet');
  assert.equal(await s.evaluate(() => document.activeElement?.textContent), 'Onayla');
  await s.click('.ce-alt .ce-dugme:not(.ana)');
  assert.equal((await kabuk.sonraki(1, 'kabul')).kabul, false);
  await s.waitForSelector('.ce-ret');
  assert.equal(await s.textContent('.ce-ret'), 'Eşleşme tamamlanmadı: onaylanmadı');
  assert.equal(await eslesme(), true);

  // Approved: the tablet goes on, the window shows it added, the host closed pairing.
  kabuk.tablet(2, 'Salon iPad’i');
  await kodlarAyni(s, 2);
  await s.keyboard.press('Enter');
  assert.equal((await kabuk.sonraki(2, 'kabul')).kabul, true);
  await s.waitForSelector('.ce-eklendi');
  assert.equal(await s.textContent('.ce-eklendi h1'), 'Salon iPad’i');
  await bekle(async () => !(await eslesme()));
  const durum = await kabuk.durum();
  assert.deepEqual(
    durum.cihazlar.map((c) => c.ad),
    ['Salon iPad’i'],
  );
  await s.waitForSelector('.ce-rozet');

  // Another device: pairing on again; closing the window closes it on the host.
  await s.click('text=Başka Cihaz Ekle');
  await s.waitForSelector('.ce-radar');
  await bekle(eslesme);
  await temizOlmali(s);
  await s.click('.ce-alt >> text=Kapat');
  await bekle(async () => !(await eslesme()));

  // The tray panel shows the live session from the host's snapshot.
  const m = await kabuk.tepsi();
  const panel = await tarayici.sayfa(m.adres, { etiket: 'menu', saat: kabuk.simdi });
  await panel.waitForSelector('.mn-kart.bagli');
  assert.equal(await panel.textContent('.mn-kart.bagli .ad'), 'Salon iPad’i');
  assert.equal(await panel.getAttribute('.mn-kart.bagli', 'data-acik'), durum.cihazlar[0].acik);
  assert.deepEqual(
    await panel.$$eval('.mn-cihaz .alt-yazi', (l) => l.map((e) => e.textContent)),
    ['Şu an bağlı'],
  );
  await temizOlmali(panel);
  await panel.kapat();
  await s.kapat();
});
