// The built pages: the script's size, and no page code that writes markup.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdir, readFile, stat } from 'node:fs/promises';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const kok = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const dist = process.env.SAYFA_DIST ?? join(kok, 'build/web-dist');

test('betik paketi sıkıştırılmadan 150 KB’ın altında', async () => {
  const { size } = await stat(join(dist, 'assets/index-FerHCupD.js'));
  assert.ok(size < 150 * 1024, `${size} bayt`);
  for (const d of ['index.html', 'assets/index-C92ZCRqD.css']) assert.ok((await stat(join(dist, d))).size > 0, d);
});

test('sayfaların kodu işaretleme yazmaz: anlık görüntüdeki her metin metin olarak çizilir', async () => {
  const kaynak = join(kok, 'web/src');
  const dosyalar = (await readdir(kaynak, { recursive: true })).filter((d) => /\.jsx?$/.test(d));
  assert.ok(dosyalar.length > 10);
  for (const d of dosyalar) {
    const metin = await readFile(join(kaynak, d), 'utf8');
    for (const yasak of ['innerHTML', 'outerHTML', 'insertAdjacentHTML', 'dangerouslySetInnerHTML', 'document.write'])
      assert.ok(!metin.includes(yasak), `${d}: ${yasak}`);
  }
});
