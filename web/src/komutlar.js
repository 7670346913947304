// The host's nineteen commands as the pages call them: one wrapper each, with the argument object
// the host reads. A failure rejects with the host's Turkish text, passed on unchanged: each screen
// decides whether to show it.
import { invoke } from './kopru.js';

// The table over a given invoke, so that the argument shapes can be checked without a browser.
export function komutlarKur(cagir) {
  return Object.freeze({
    // The status hook's pull; no screen calls it itself.
    durum: () => cagir('durum'),
    ayarYaz: (acik, ayar) => cagir('ayar_yaz', { acik, ayar }),
    unut: (acik) => cagir('unut', { acik }),
    // Without a key: every live session.
    baglantiyiKes: (acik) => cagir('baglantiyi_kes', { acik: acik ?? null }),
    profil: (acik, acikMi) => cagir('profil', { acik, acikMi }),
    agAdi: (ad) => cagir('ag_adi', { ad }),
    // Without paths the host asks the user in its file dialog.
    dosyaGonder: (acik, yollar) => cagir('dosya_gonder', { acik, yollar: yollar ?? null }),
    dosyaGoster: (yol) => cagir('dosya_goster', { yol }),
    guncellemeDenetle: () => cagir('guncelleme_denetle'),
    guncelleKur: () => cagir('guncelle_kur'),
    yeniliklerGoruldu: () => cagir('yenilikler_goruldu'),
    eslesme: (acik) => cagir('eslesme', { acik }),
    // The code the window shows goes along, so an answer reaches only the request the user
    // compared; the host ignores an answer whose code is not the pending one.
    onayYanit: (kabul, kod) => cagir('onay_yanit', { kabul, kod: kod ?? null }),
    uygulamaYaz: (ayar) => cagir('uygulama_yaz', { ayar }),
    giristeBaslat: (acik) => cagir('giriste_baslat', { acik }),
    ac: (hedef) => cagir('ac', { hedef }),
    pencere: (ad) => cagir('pencere', { ad }),
    menuKapat: () => cagir('menu_kapat'),
    cik: () => cagir('cik'),
  });
}

export const komutlar = komutlarKur((komut, args) => invoke(komut, args));
