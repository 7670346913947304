// The tray panel's choices from the status snapshot and the panel clock `simdi` (epoch ms): which
// sections show, the update bar's state, the file row, the order of the recent devices, and where
// dropped files go.
import { ARA, agEtiketi } from "./adlar.js";
import { sureYaz, zamanYaz } from "./bicim.js";

const DOSYA_GORUNME_MS = 120_000;
const SON_CIHAZ_SAYISI = 3;

// A finished transfer (failed or not) hides two minutes after its last change; one still running
// never hides.
export function dosyaSatiriGorunur(dosya, simdi) {
  if (!dosya) return false;
  return !(dosya.bitti && simdi - dosya.an > DOSYA_GORUNME_MS);
}

// Which parts of the panel show, in their order: the update bar, the middle ("hata", "bagli" or
// "bos"), the file row, the shortcuts, the recent devices, the usage strip (always), and the drop
// overlay and dashed outline (only while files are dragged and a session is live).
export function panelBolumleri(durum, simdi, surukleniyor) {
  const bagli = Boolean(durum.bagli);
  let orta = "bos";
  if (durum.hata) orta = "hata";
  else if (durum.baglilar.length > 0) orta = "bagli";
  return {
    guncelleme: Boolean(durum.guncelleme.surum),
    orta,
    dosya: dosyaSatiriGorunur(durum.dosya, simdi),
    kisayollar: bagli,
    sonBaglananlar: durum.cihazlar.length > 0,
    kullanim: true,
    birakma: surukleniyor && bagli,
  };
}

// The header's second line.
export function gorunurlukSatiri(durum) {
  return `${durum.ad}${ARA}${durum.uygulama.ag_gorunur ? "ağda görünür" : "ağda gizli"}`;
}

// The footer's network text.
export function agYazisi(ag) {
  const etiket = agEtiketi(ag);
  return etiket === null ? "Ağ bağlantısı yok" : `Ağ: ${etiket}`;
}

// The update bar, or null when no update is ready: {iniyor, yuzde, doluluk (percent of the bar's
// width), metin, sag}.
export function guncellemeCubugu(guncelleme) {
  if (!guncelleme.surum) return null;
  const iniyor = guncelleme.iniyor !== null && guncelleme.iniyor !== undefined;
  if (!iniyor) {
    return { iniyor, yuzde: 0, doluluk: 0, metin: `Güncelleme hazır${ARA}${guncelleme.surum}`, sag: "Güncelle" };
  }
  const yuzde = Math.round(guncelleme.iniyor / 10);
  return {
    iniyor,
    yuzde,
    doluluk: Math.max(yuzde, 2),
    metin: yuzde >= 100 ? "Kuruluyor, yeniden açılacak…" : "İndiriliyor…",
    sag: yuzde < 100 ? `%${yuzde}` : "",
  };
}

// What the install action does: nothing while downloading, ask first while a tablet is connected
// and the question is not shown yet, else install ("yok", "sor", "kur").
export function kurulumEylemi(iniyor, bagliVar, soruGorunur) {
  if (iniyor) return "yok";
  if (bagliVar && !soruGorunur) return "sor";
  return "kur";
}

// The file row's status text.
export function dosyaDurumYazisi(dosya) {
  if (dosya.hata) return `Gönderilemedi: ${dosya.hata}`;
  if (dosya.gelen) return `${dosya.cihaz}’den geldi`;
  if (dosya.bitti) return `${dosya.cihaz}’e gönderildi`;
  return `${dosya.cihaz}’e gönderiliyor · %${Math.round(dosya.binde / 10)}`;
}

// The file row's fill, percent of its width (not rounded); empty once finished.
export function dosyaDolulugu(dosya) {
  return dosya.bitti ? 0 : dosya.binde / 10;
}

// "Göster" is offered for a received file with a path only.
export function dosyaGosterilir(dosya) {
  return Boolean(dosya.gelen && dosya.yol);
}

// The recent devices: live ones first, then by the start of the last finished session, latest
// first (never finished counts as 0); ties keep the `cihazlar` order.
export function sonBaglananSirasi(durum) {
  const canli = new Set(durum.baglilar.map((b) => b.acik));
  const baslangic = (c) => c.son_baglanti?.[0] ?? 0;
  return durum.cihazlar
    .map((cihaz) => ({ cihaz, canli: canli.has(cihaz.acik) }))
    .sort((a, b) => Number(b.canli) - Number(a.canli) || baslangic(b.cihaz) - baslangic(a.cihaz));
}

export function sonBaglananAltYazisi(cihaz, canli, simdi) {
  if (canli) return "Şu an bağlı";
  if (cihaz.son_baglanti) return `${zamanYaz(cihaz.son_baglanti[0], simdi)}${ARA}${sureYaz(cihaz.son_baglanti[1])}`;
  return "Henüz bağlanmadı";
}

// The recent devices section, or null when no device is known: the heading's count, the first
// three rows, and the "more" row (the count beyond three and up to three stacked devices) or null.
export function sonBaglananlar(durum, simdi) {
  if (durum.cihazlar.length === 0) return null;
  const sira = sonBaglananSirasi(durum);
  const ilk = sira.slice(0, SON_CIHAZ_SAYISI).map(({ cihaz, canli }) => ({
    cihaz,
    canli,
    altYazi: sonBaglananAltYazisi(cihaz, canli, simdi),
  }));
  const kalan = sira.slice(SON_CIHAZ_SAYISI);
  return {
    sayi: `${durum.cihazlar.length} cihaz`,
    ogeler: ilk,
    daha: kalan.length
      ? { yazi: `${kalan.length} cihaz daha`, yigin: kalan.slice(0, SON_CIHAZ_SAYISI).map((s) => s.cihaz) }
      : null,
  };
}

// The usage strip's three cells.
export function kullanimHucreleri(kullanim) {
  return [
    ["Bugün", sureYaz(kullanim.bugun)],
    ["Bu hafta", sureYaz(kullanim.hafta)],
    ["Toplam", sureYaz(kullanim.toplam)],
  ];
}

// A drop position in physical pixels as a page point; a ratio that is missing or zero counts as 1.
export function sayfaNoktasi([x, y], oran) {
  const o = oran || 1;
  return [x / o, y / o];
}

// The device a drop goes to, or null when nothing is sent: the session card under the pointer
// (`kartAnahtari`, the `data-acik` found there, or null), else the first live session.
export function birakmaHedefi(durum, kartAnahtari, yollar) {
  if (!durum || durum.baglilar.length === 0 || !yollar || yollar.length === 0) return null;
  return kartAnahtari ?? durum.baglilar[0].acik;
}
