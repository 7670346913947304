// The what's-new window: the release notes of this version and the story's steps as a pure state
// machine over a clock the caller passes in (epoch ms). A story state is
// {adim, duraklatildi, listede, n, bitis}: the current item, the pointer over the scene, the list
// view showing, the item count, and when the pending step timer fires (null for none).

export const ADIM_SURESI = 6000;

export const surumNotlari = Object.freeze([
  Object.freeze({
    surum: "0.1.0",
    tarih: "Kasım 2026",
    yenilikler: Object.freeze([
      {
        simge: "pano",
        baslik: "Ortak pano",
        aciklama: "Bilgisayarda kopyaladığınız metin ve görseller tablette yapıştırılır; tablette kopyaladığınız da bilgisayarda.",
      },
      {
        simge: "dosya",
        baslik: "Dosya gönderme",
        aciklama:
          "Dosyayı menüdeki bağlı cihaz kartına sürükleyin ya da “Dosya Gönder”e tıklayın. Tabletten gelenler İndirilenler klasörüne kaydedilir.",
      },
      {
        simge: "pil",
        baslik: "Kalite ön ayarları ve tabletin pili",
        aciklama:
          "Pil tasarrufu, Dengeli, En iyi. Tabletin pili menüde görünür; pil azalınca görüntü kendiliğinden tasarrufa geçer.",
      },
      {
        simge: "ayna",
        baslik: "Ayna kipi",
        aciklama: "Ekranı genişletmek yerine bilgisayarın ekranını tablette aynen gösterin: sunum ve ders için.",
      },
      {
        simge: "tablet",
        baslik: "Birden çok tablet",
        aciklama: "Aynı anda birkaç tablet bağlayın; her biri ayrı ekran olur (Ayarlar → Genel).",
      },
      {
        simge: "yer",
        baslik: "Yer profilleri",
        aciklama:
          "Evde ve ofiste farklı diziliş: bir cihazın ayarlarını yalnız bu ağ için kaydedin, ağ değişince kendiliğinden geçer.",
      },
      {
        simge: "dokunmatik",
        baslik: "Telefon dokunmatik yüzey",
        aciklama: "Android telefonu bilgisayarın dokunmatik yüzeyi ve klavyesi yapın.",
      },
      {
        simge: "kalem",
        baslik: "Kalem basıncı",
        aciklama: "Apple Pencil ve kalemli Android tabletlerde basınç ve eğim çizim uygulamalarına iletilir.",
      },
      {
        simge: "dizilis",
        baslik: "Dizilişte kenar boyunca kaydırma",
        aciklama:
          "Tableti bilgisayarın kenarında istediğiniz yere kaydırın; fare iki ekran arasında yalnız oradan geçer.",
      },
      {
        simge: "guncelleme",
        baslik: "Tek tıkla güncelleme",
        aciklama: "Yeni sürüm çıkınca menünün başında çubuk görünür; tıklayınca iner ve kurulur.",
      },
      {
        simge: "duzeltme",
        baslik: "Düzeltmeler",
        aciklama: "Windows’ta tablette fare imleci görünür; ayarlar penceresi donmaz ve beyaz açılmaz.",
      },
    ].map(Object.freeze)),
  }),
]);

// The record of a version, else the first record.
export function surumBul(surum) {
  return surumNotlari.find((k) => k.surum === surum) ?? surumNotlari[0];
}

// Whether a snapshot must mark the running version as seen: only when its `surum` is new to the
// window (`oncekiSurum` is the one last seen, none at first) and the stored version differs.
export function gorulduGerekir(oncekiSurum, durum) {
  return durum.surum !== oncekiSurum && durum.uygulama.son_surum !== durum.surum;
}

export function hikayeBaslangici() {
  return { adim: 0, duraklatildi: false, listede: false, n: 0, bitis: null };
}

// A change of the item, the pause, the view or the count cancels the pending timer and starts a
// new one while the story shows, unpaused, before its last item; anything else leaves it running.
function zamanla(eski, yeni, simdi) {
  const degisti =
    eski.adim !== yeni.adim || eski.duraklatildi !== yeni.duraklatildi || eski.listede !== yeni.listede || eski.n !== yeni.n;
  if (!degisti) return { ...yeni, bitis: eski.bitis };
  const kurulur = !yeni.listede && !yeni.duraklatildi && yeni.adim < yeni.n - 1;
  return { ...yeni, bitis: kurulur ? simdi + ADIM_SURESI : null };
}

// The state at `simdi`: every step timer due by then has fired, each at its own time.
export function hikayeSaati(h, simdi) {
  while (h.bitis !== null && simdi >= h.bitis) h = zamanla(h, { ...h, adim: h.adim + 1 }, h.bitis);
  return h;
}

// One event at `simdi`:
//   {tur: "adet", n}     the item count (from the first snapshot on)
//   {tur: "ileri"}       "Sonraki", "Sonraki yenilik", ArrowRight: one item on, not beyond the last
//   {tur: "geri"}        "Geri", "Önceki yenilik", ArrowLeft: one item back, not below the first
//   {tur: "ustunde"}     the pointer entered the scene box; {tur: "disinda"} it left
//   {tur: "liste"}       "Tümünü gör"; {tur: "hikaye"} "Hikâye olarak izle"
export function hikayeOlayi(h, olay, simdi) {
  h = hikayeSaati(h, simdi);
  let yeni = h;
  switch (olay.tur) {
    case "adet":
      yeni = { ...h, n: olay.n };
      break;
    case "ileri":
      if (h.n > 0) yeni = { ...h, adim: Math.min(h.n - 1, h.adim + 1) };
      break;
    case "geri":
      yeni = { ...h, adim: Math.max(0, h.adim - 1) };
      break;
    case "ustunde":
      yeni = { ...h, duraklatildi: true };
      break;
    case "disinda":
      yeni = { ...h, duraklatildi: false };
      break;
    case "liste":
      yeni = { ...h, listede: true };
      break;
    case "hikaye":
      yeni = { ...h, listede: false };
      break;
    default:
      throw new RangeError(`bilinmeyen olay: ${olay.tur}`);
  }
  return zamanla(h, yeni, simdi);
}

export function hikayeBasligi(surum, h) {
  return `Sürüm ${surum} · ${h.adim + 1}/${h.n}`;
}

// The progress segments' classes: items before the current one "gecti", the current one "simdi".
export function bolutSiniflari(h) {
  return Array.from({ length: h.n }, (_, i) => (i < h.adim ? "gecti" : i === h.adim ? "simdi" : ""));
}

// "Geri" is disabled on the first item; the primary button reads "Son" on the last.
export function hikayeDugmeleri(h) {
  return { geriKapali: h.adim === 0, birincil: h.adim >= h.n - 1 ? "Son" : "Sonraki" };
}
