// What the host does to its snapshot for each of the nineteen commands, for the fake back end's
// applying mode: the result, or the host's error text, and whether "durum" follows. Pure: it
// works on a copy and never touches the caller's snapshot.
import { durumuTamamla } from './durum_ornegi.mjs';

export const KOMUT_ADLARI = Object.freeze([
  'durum', 'unut', 'baglantiyi_kes', 'eslesme', 'onay_yanit', 'uygulama_yaz', 'giriste_baslat',
  'ac', 'pencere', 'menu_kapat', 'cik', 'ayar_yaz', 'profil', 'ag_adi', 'dosya_gonder',
  'dosya_goster', 'guncelleme_denetle', 'guncelle_kur', 'yenilikler_goruldu',
]);

const ANAHTAR = /^[0-9a-fA-F]{64}$/;
const hata = (metin) => ({ hata: metin });

function cihazBul(d, acik) {
  if (typeof acik !== 'string' || !ANAHTAR.test(acik)) return hata('geçersiz cihaz anahtarı');
  const c = d.cihazlar.find((x) => x.acik === acik.toLowerCase());
  return c ? { cihaz: c } : hata('cihaz tanınmıyor');
}

// {durum, deger, yay} on success, {hata} on failure. `simdi` stamps the records that carry a time.
export function komutUygula(durum, komut, args = {}, simdi = Date.now()) {
  const d = structuredClone(durum);
  const tamam = (deger = null, yay = true) => ({ durum: durumuTamamla(d), deger, yay });
  switch (komut) {
    case 'durum':
      return { durum: d, deger: structuredClone(durum), yay: false };
    case 'ayar_yaz': {
      const b = cihazBul(d, args.acik);
      if (b.hata) return b;
      b.cihaz.ayar = structuredClone(args.ayar);
      return tamam();
    }
    case 'profil': {
      const b = cihazBul(d, args.acik);
      if (b.hata) return b;
      if (!d.ag) return hata('bilgisayar bir ağa bağlı değil');
      b.cihaz.profil = Boolean(args.acikMi);
      return tamam();
    }
    case 'unut': {
      const b = cihazBul(d, args.acik);
      if (b.hata) return b;
      d.cihazlar = d.cihazlar.filter((c) => c !== b.cihaz);
      d.baglilar = d.baglilar.filter((s) => s.acik !== b.cihaz.acik);
      return tamam();
    }
    case 'baglantiyi_kes':
      d.baglilar = args.acik == null ? [] : d.baglilar.filter((s) => s.acik !== String(args.acik).toLowerCase());
      return tamam();
    case 'eslesme':
      d.eslesme = Boolean(args.acik);
      d.son_ret = null;
      if (!d.eslesme) d.onay = null;
      return tamam();
    case 'onay_yanit':
      if (d.onay && (args.kod == null || args.kod === d.onay.kod)) d.onay = null;
      return tamam();
    case 'uygulama_yaz': {
      const a = structuredClone(args.ayar);
      a.ad = Array.from(String(a.ad).trim().replaceAll(';', '')).slice(0, 64).join('');
      a.en_cok_tablet = 1;
      d.uygulama = a;
      return tamam();
    }
    case 'giriste_baslat':
      d.giriste_baslat = Boolean(args.acik);
      return tamam();
    case 'ag_adi': {
      if (!d.ag) return hata('bilgisayar bir ağa bağlı değil');
      const ad = Array.from(String(args.ad).trim()).slice(0, 40).join('');
      d.ag.ad = ad;
      if (ad) d.uygulama.ag_adlari[d.ag.anahtar] = ad;
      else delete d.uygulama.ag_adlari[d.ag.anahtar];
      return tamam();
    }
    case 'yenilikler_goruldu':
      d.uygulama.son_surum = d.surum;
      return tamam();
    case 'ac':
      if (args.hedef !== 'ekranlar' && args.hedef !== 'apple-devices') return hata(`bilinmeyen hedef: ${args.hedef}`);
      return tamam();
    case 'dosya_gonder': {
      if (typeof args.acik !== 'string' || !ANAHTAR.test(args.acik)) return hata('geçersiz cihaz anahtarı');
      const oturum = d.baglilar.find((s) => s.acik === args.acik.toLowerCase());
      if (!oturum) return hata('cihaz bağlı değil');
      // Without paths the user cancels the host's file dialog here.
      if (!args.yollar?.length) return tamam(null, false);
      const yol = args.yollar.at(-1);
      d.dosya = { ad: yol.split('/').pop(), yol, gelen: false, cihaz: oturum.ad, binde: 0, bitti: false, hata: null, an: simdi };
      return tamam();
    }
    case 'guncelleme_denetle':
      d.guncelleme.denetlendi = simdi;
      return tamam(d.guncelleme.surum);
    case 'guncelle_kur':
      if (!d.guncelleme.surum) return hata('yeni sürüm yok');
      d.guncelleme.iniyor = 0;
      return tamam();
    case 'pencere':
    case 'menu_kapat':
    case 'cik':
    case 'dosya_goster':
      return tamam(null, false);
    default:
      return hata(`bilinmeyen komut: ${komut}`);
  }
}
