import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ekranSec } from '../src/ekran.js';

test('ekran pencerenin etiketine göre seçilir; bilinmeyen etiket ayarları gösterir', () => {
  for (const [etiket, ekran] of [
    ['cihaz-ekle', 'CihazEklePenceresi'],
    ['menu', 'MenuPaneli'],
    ['yenilikler', 'YeniliklerPenceresi'],
    ['ayarlar', 'AyarlarPenceresi'],
    ['baska', 'AyarlarPenceresi'],
    ['', 'AyarlarPenceresi'],
    ['Menu', 'AyarlarPenceresi'],
  ])
    assert.equal(ekranSec(etiket), ekran, etiket);
});
