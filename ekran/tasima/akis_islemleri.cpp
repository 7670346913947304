// The stream operations of a connection and the waits behind them: opening and accepting
// streams, stream credit, the send window, reading, finishing, resetting and stopping.
#include "ekran/tasima/baglanti_ic.hpp"

namespace ekran::tasima {

namespace {

ortak::Hata iptal() { return ortak::Hata{"işlem iptal edildi"}; }

}  // namespace

AkisIc* BaglantiIc::akis(std::int64_t id) {
  auto it = akislar_.find(id);
  return it == akislar_.end() ? nullptr : it->second.get();
}

AkisIc* BaglantiIc::uzak_akis(std::int64_t id) {
  if (auto* a = akis(id)) return a;
  if (ngtcp2_conn_is_local_stream(conn_, id)) return nullptr;
  bool cift = ngtcp2_is_bidi_stream(id);
  auto& sonraki = sonraki_uzak_[cift];
  if (id < sonraki) return nullptr;  // finished and forgotten
  AkisIc* sonuc = nullptr;
  // Streams the peer skipped over are open too; they are accepted in order.
  for (auto i = sonraki; i <= id; i += 4) {
    auto a = std::make_shared<AkisIc>(i, serit, cift, true);
    akislar_[i] = a;
    gelen_akislar_[cift].push_back(a);
    sonuc = a.get();
  }
  sonraki = id + 4;
  akis_sinyali_.uyandir();
  return sonuc;
}

void BaglantiIc::uzak_tek_yonlu_bitti(AkisIc& a) {
  // ngtcp2 0.12 never closes a stream the peer opened for sending only, so it never grants the peer
  // another one in its place: we do, once our side is done with it. (ngtcp2 still keeps a small
  // record of each such stream until the connection ends.)
  if (a.gonderir || a.kredi_dondu || durum_ != Durum::Acik) return;
  a.kredi_dondu = true;
  ngtcp2_conn_extend_max_streams_uni(conn_, 1);
  yazma_planla();
}

void BaglantiIc::gelenleri_at(AkisIc& a) {
  ngtcp2_conn_extend_max_offset(conn_, a.gelen_boy);
  a.gelen.clear();
  a.gelen_basi = 0;
  a.gelen_boy = 0;
  a.okuma.uyandir();
  uzak_tek_yonlu_bitti(a);
}

void BaglantiIc::krediyi_geri_ver(AkisIc& a, std::uint64_t n) {
  ngtcp2_conn_extend_max_stream_offset(conn_, a.id, n);
  ngtcp2_conn_extend_max_offset(conn_, n);
  yazma_planla();
}

awaitable<ortak::Sonuc<>> BaglantiIc::el_sikisma_bekle(std::shared_ptr<BaglantiIc> b) {
  while (b->durum_ == Durum::ElSikisma) {
    bool uyandi = co_await b->durum_sinyali_.bekle();
    if (!uyandi) {
      b->kapat(0, "");
      co_return ortak::hata(iptal());
    }
  }
  if (b->durum_ == Durum::Acik) co_return ortak::Sonuc<>{};
  if (b->kapanis_.neden.empty()) co_return ortak::hata(fmt::format("kod {}", b->kapanis_.kod));
  co_return ortak::hata(b->kapanis_.neden);
}

awaitable<ortak::Sonuc<std::shared_ptr<AkisIc>>> BaglantiIc::akis_ac(std::shared_ptr<BaglantiIc> b, bool cift) {
  for (;;) {
    if (b->durum_ != Durum::Acik) co_return ortak::hata(b->kapanis_hatasi());
    std::int64_t id = -1;
    int r = cift ? ngtcp2_conn_open_bidi_stream(b->conn_, &id, nullptr) : ngtcp2_conn_open_uni_stream(b->conn_, &id, nullptr);
    if (r == 0) {
      auto a = std::make_shared<AkisIc>(id, b->serit, true, cift);
      b->akislar_[id] = a;
      co_return a;
    }
    if (r != NGTCP2_ERR_STREAM_ID_BLOCKED) co_return ortak::hata("akış açılamadı", ngtcp2_strerror(r));
    // The peer's limit on open streams: wait until it grants more.
    bool uyandi = co_await b->akis_sinyali_.bekle();
    if (!uyandi) co_return ortak::hata(iptal());
  }
}

awaitable<ortak::Sonuc<std::shared_ptr<AkisIc>>> BaglantiIc::akis_kabul(std::shared_ptr<BaglantiIc> b, bool cift) {
  for (;;) {
    auto& kuyruk = b->gelen_akislar_[cift];
    if (!kuyruk.empty()) {
      auto a = std::move(kuyruk.front());
      kuyruk.pop_front();
      co_return a;
    }
    if (b->durum_ != Durum::Acik) co_return ortak::hata(b->kapanis_hatasi());
    bool uyandi = co_await b->akis_sinyali_.bekle();
    if (!uyandi) co_return ortak::hata(iptal());
  }
}

awaitable<KapanisBilgisi> BaglantiIc::kapanis_bekle(std::shared_ptr<BaglantiIc> b) {
  while (b->canli()) {
    bool uyandi = co_await b->durum_sinyali_.bekle();
    if (!uyandi) break;
  }
  co_return b->kapanis_;
}

awaitable<ortak::Sonuc<>> BaglantiIc::yaz(std::shared_ptr<BaglantiIc> b, std::shared_ptr<AkisIc> a,
                                         std::span<const std::uint8_t> veri) {
  if (a->fin_istendi) co_return ortak::hata("akış bitmiş, yazılamaz");
  while (!veri.empty()) {
    if (b->durum_ != Durum::Acik) co_return ortak::hata(b->kapanis_hatasi());
    if (a->gonderme_hatasi) co_return ortak::hata(*a->gonderme_hatasi);
    if (a->kapandi) co_return ortak::hata("akış kapandı");
    const auto pencere = b->tasima_->gonderme_penceresi;
    if (b->tampondaki_ >= pencere) {
      bool uyandi = co_await b->pencere_sinyali_.bekle();
      if (!uyandi) co_return ortak::hata(iptal());
      continue;
    }
    auto n = static_cast<std::size_t>(std::min<std::uint64_t>(veri.size(), pencere - b->tampondaki_));
    a->ekle(veri.first(n));
    b->tampondaki_ += n;
    veri = veri.subspan(n);
    b->yazma_listesine(*a);
  }
  co_return ortak::Sonuc<>{};
}

awaitable<ortak::Sonuc<std::size_t>> BaglantiIc::oku(std::shared_ptr<BaglantiIc> b, std::shared_ptr<AkisIc> a,
                                                    std::span<std::uint8_t> tampon) {
  if (tampon.empty()) co_return 0;
  for (;;) {
    if (a->sifirlama_kodu) co_return ortak::hata(fmt::format("akış karşı taraftan sıfırlandı (kod {})", *a->sifirlama_kodu));
    if (a->durduruldu) co_return ortak::hata("akış durduruldu");
    // Bytes that arrived are delivered even after the connection has closed.
    if (a->gelen_boy > 0) {
      auto n = a->oku(tampon);
      if (b->durum_ == Durum::Acik) b->krediyi_geri_ver(*a, n);
      co_return n;
    }
    if (a->fin_geldi) {
      a->fin_okundu = true;
      b->uzak_tek_yonlu_bitti(*a);
      co_return 0;
    }
    if (b->durum_ != Durum::Acik) co_return ortak::hata(b->kapanis_hatasi());
    bool uyandi = co_await a->okuma.bekle();
    if (!uyandi) co_return ortak::hata(iptal());
  }
}

ortak::Sonuc<> BaglantiIc::bitir(AkisIc& a) {
  if (a.fin_istendi) return {};
  if (durum_ != Durum::Acik) return ortak::hata(kapanis_hatasi());
  if (a.gonderme_hatasi) return ortak::hata(*a.gonderme_hatasi);
  a.fin_istendi = true;
  yazma_listesine(a);
  return {};
}

void BaglantiIc::sifirla(AkisIc& a, std::uint64_t kod) {
  if (durum_ != Durum::Acik || a.gonderme_hatasi || a.kapandi) return;
  ngtcp2_conn_shutdown_stream_write(conn_, a.id, kod);
  a.gonderme_hatasi = "akış sıfırlandı";
  tampondaki_ -= a.serbest_birak();
  pencere_sinyali_.uyandir();
  yazma_planla();
}

void BaglantiIc::durdur(AkisIc& a, std::uint64_t kod) {
  if (durum_ != Durum::Acik || a.durduruldu || a.fin_okundu || a.sifirlama_kodu || a.kapandi) return;
  ngtcp2_conn_shutdown_stream_read(conn_, a.id, kod);
  a.durduruldu = true;
  gelenleri_at(a);
  yazma_planla();
}

void BaglantiIc::okuyucu_birakti(AkisIc& a) {
  if (!a.fin_okundu) durdur(a, 0);
  // A stream the peer opened for sending only is ours no more once its reader is gone.
  if (!a.gonderir) akislar_.erase(a.id);
}
}  // namespace ekran::tasima
