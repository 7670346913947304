// Status snapshots for page tests, complete and in the host's field order (app/host/durum.hpp); the
// contract test holds them against snapshots that the C++ host produces.

// The device key whose 32 bytes are all `n`.
export const anahtar = (n) => n.toString(16).padStart(2, '0').repeat(32);

export const AN = Date.UTC(2026, 2, 10, 6, 30); // 10 March 2026, 09:30 in Istanbul

export function cihazAyari(d = {}) {
  return {
    ust_ornekle: false,
    kenar_cikis: true,
    yerlesim: 'Sol',
    girdi: true,
    itme: 'Orta',
    ctrl_komut: true,
    serit: true,
    cozunurluk: null,
    hz: null,
    kayma: null,
    kalite: 'EnIyi',
    pil_tasarrufu: true,
    ayna: false,
    pano: true,
    ...d,
  };
}

export function uygulamaAyari(d = {}) {
  return {
    vurgu: '#FF8A3D',
    ag_gorunur: true,
    acilis: true,
    ad: '',
    en_cok_tablet: 1,
    ag_adlari: {},
    son_surum: '',
    otomatik_guncelle: true,
    ...d,
  };
}

export function cihazBilgisi(n = 1, d = {}) {
  return {
    acik: anahtar(n),
    ad: 'Tablet',
    tur: 'Ios',
    son: [2048, 1536, 60],
    panel: [2048, 1536, 120, 264],
    ayar: cihazAyari(),
    profil: false,
    son_baglanti: null,
    toplam_sure: 0,
    ...d,
  };
}

export function bagliCihaz(n = 1, d = {}) {
  return {
    acik: anahtar(n),
    ad: 'Tablet',
    genislik: 2048,
    yukseklik: 1536,
    hz: 60,
    baslangic: AN - 60_000,
    rtt_ms: 12,
    kare_sn: 60,
    kbit: 20000,
    pil: [64, true],
    tasarruf: false,
    kip: 'Genislet',
    tur: 'Ios',
    ...d,
  };
}

export function onayTeklifi(d = {}) {
  return {
    ad: 'Yeni Tablet',
    kod: '123 456',
    tur: 'Android',
    ekran: [2560, 1600, 120],
    adres: '192.168.1.30',
    bitis: AN + 60_000,
    ...d,
  };
}

export function dosyaDurumu(d = {}) {
  return {
    ad: 'rapor.pdf',
    yol: '/tmp/rapor.pdf',
    gelen: true,
    cihaz: 'Tablet',
    binde: 1000,
    bitti: true,
    hata: null,
    an: AN,
    ...d,
  };
}

export function guncellemeDurumu(d = {}) {
  return { surum: null, notlar: null, iniyor: null, hata: null, denetlendi: null, ...d };
}

// The fields the host derives: the shown name from the settings, `bagli` from the live sessions.
export function durumuTamamla(d) {
  d.ad = d.uygulama.ad.trim() || d.sistem_adi;
  d.bagli = d.baglilar[0] ?? null;
  return d;
}

// A fresh host's snapshot on a network (192.168.1) with no devices; `d` replaces whole fields.
export function durumOrnegi(d = {}) {
  const durum = {
    ad: '',
    sistem_adi: 'MASAUSTU-1',
    cihazlar: [],
    bagli: null,
    baglilar: [],
    eslesme: false,
    onay: null,
    son_ret: null,
    hata: null,
    izinler: { ekran: true, erisilebilirlik: true },
    uygulama: uygulamaAyari(),
    giriste_baslat: false,
    surum: '0.1.0',
    mac_ekrani: [1920, 1080],
    isletim: 'windows',
    sanal_ekran: { kurulu: true, yonetici: false },
    ipad_kablo: { takili: false, apple: true },
    kullanim: { bugun: 0, hafta: 0, toplam: 0 },
    ag: { anahtar: '192.168.1', ad: '' },
    dosya: null,
    guncelleme: guncellemeDurumu(),
    en_cok_tablet_siniri: 1,
    kayit_uyarisi: null,
  };
  for (const [k, v] of Object.entries(d)) {
    if (!(k in durum)) throw new Error(`Durum has no field ${k}`);
    durum[k] = v;
  }
  durumuTamamla(durum);
  if ('ad' in d) durum.ad = d.ad;
  if ('bagli' in d) durum.bagli = d.bagli;
  return durum;
}

// Every part that may be empty has a value (the C++ side fills the same parts).
export function doluDurum() {
  return durumOrnegi({
    cihazlar: [
      cihazBilgisi(1, {
        ayar: cihazAyari({ yerlesim: 'Sag', cozunurluk: [1600, 1200], hz: 60, kayma: 500 }),
        son_baglanti: [AN - 600_000, 600],
        toplam_sure: 600,
      }),
    ],
    baglilar: [bagliCihaz(1)],
    onay: onayTeklifi(),
    son_ret: 'onaylanmadı',
    hata: 'UDP 7180 açılamadı',
    uygulama: uygulamaAyari({ ag_adlari: { '192.168.1': 'Ev' } }),
    ag: { anahtar: '192.168.1', ad: 'Ev' },
    dosya: dosyaDurumu({ hata: 'disk dolu' }),
    guncelleme: guncellemeDurumu({ surum: '0.2.0', notlar: 'Notlar', iniyor: 250, hata: 'bağlantı koptu', denetlendi: AN }),
    kullanim: { bugun: 660, hafta: 660, toplam: 660 },
    kayit_uyarisi: 'uygulama.json okunamadı; varsayılan ayarlar kullanılıyor; dosya uygulama.json.bozuk olarak saklandı',
  });
}

const tur = (v) => (v === null ? 'null' : Array.isArray(v) ? 'dizi' : typeof v);

// Where two snapshots differ in form: the kind of each value, the names and order of each
// object's members, the length of each array. Values themselves may differ.
export function bicimFarklari(a, b, yol = 'Durum') {
  const farklar = [];
  if (tur(a) !== tur(b)) return [`${yol}: ${tur(a)} / ${tur(b)}`];
  if (Array.isArray(a)) {
    if (a.length !== b.length) farklar.push(`${yol}: ${a.length} / ${b.length} öğe`);
    for (let i = 0; i < Math.min(a.length, b.length); i++) farklar.push(...bicimFarklari(a[i], b[i], `${yol}[${i}]`));
  } else if (tur(a) === 'object') {
    const ka = Object.keys(a).join(',');
    const kb = Object.keys(b).join(',');
    if (ka !== kb) farklar.push(`${yol}: {${ka}} / {${kb}}`);
    for (const k of Object.keys(a)) if (k in b) farklar.push(...bicimFarklari(a[k], b[k], `${yol}.${k}`));
  }
  return farklar;
}
