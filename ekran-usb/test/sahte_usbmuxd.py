#!/usr/bin/env python3
"""A stand-in for Apple's mobile-device service (usbmuxd) in the tests.

It speaks the usbmux protocol through Python's own plistlib, so our plist code is checked against
an independent reader and writer. The first line of its standard input is a JSON scenario (not an
argument: a message of a megabyte in hex outgrows what one argument may hold):

  {"dinle": "tcp" | "<path of a local socket>",
   "baglantilar": [[step, ...], ...]}     # one list of steps per accepted connection, in order

Steps:
  {"oku": true}                         read one request and report it
  {"plist": <object or array>, "bicim": "xml" | "ikili", "baslik": [surum, tur, etiket],
   "ardindan": "<hex>"}                 send one message (extra raw bytes in the same send)
  {"dolgulu": N, "bicim": ...}          send a dictionary message of exactly N bytes, header included
  {"baslik_uzunlugu": N, "ham": "<hex>"} send a header announcing N bytes, then the raw bytes
  {"yuk": "<hex>"}                      send one message of these payload bytes as they are
  {"ham": "<hex>"}                      send raw bytes
  {"kapanis_bekle": ms}                 report whether the client closes within ms without sending
  {"yanki": true}                       echo every byte until the client closes; report the count
Once its steps are done a connection is closed. Every report is one JSON line on stdout; the first
is {"hazir": port-or-0}.

With {"hizmet": {"bicim": "xml" | "ikili"}} in place of "baglantilar" it plays the service itself,
for any number of connections at once, driven by the JSON lines that follow on stdin:
  {"cihaz": id, "hedef": tcp-port}  a Connect to device id, port 7182, is joined to 127.0.0.1:hedef
  {"cihaz_sil": id}                 such a Connect is refused again (Result 3)
  {"cihaz_yaniti": id, "yuk": "<hex>"} a Connect to device id is answered with a message of these
                                    payload bytes as they are, then closed
  {"bildir": <object>}              send a notice to every listening connection
  {"bildir_yuk": "<hex>"}           the same with these payload bytes as they are
  {"dinlemeyi_kes": true}           close every listening connection
  {"borulari_kes": true}            close every joined pipe (the app on the device closed its side)
Reports: every request ({"istek": ...}), {"dinleme": n} when a Listen was answered (n listening),
{"dinleme_bitti": true}, {"connect": id, "port": p, "sonuc": number} (or "yanit": "elle" for a
reply by hand), {"boru_bitti": id}.
"""
import json
import plistlib
import socket
import struct
import sys
import threading

ZAMAN_SINIRI = 10.0


RAPOR_KILIDI = threading.Lock()


def rapor(nesne):
    with RAPOR_KILIDI:
        sys.stdout.write(json.dumps(nesne) + "\n")
        sys.stdout.flush()


def tam_oku(s, n):
    veri = b""
    while len(veri) < n:
        parca = s.recv(n - len(veri))
        if not parca:
            raise EOFError("istemci kapattı")
        veri += parca
    return veri


def plist_yap(nesne, bicim):
    fmt = plistlib.FMT_BINARY if bicim == "ikili" else plistlib.FMT_XML
    return plistlib.dumps(nesne, fmt=fmt, sort_keys=False)


def mesaj(yuk, baslik=(1, 8, 1)):
    return struct.pack("<IIII", 16 + len(yuk), *baslik) + yuk


def tur_adi(deger):
    if isinstance(deger, bool):
        return "bool"
    if isinstance(deger, int):
        return "integer"
    if isinstance(deger, str):
        return "string"
    if isinstance(deger, dict):
        return "dict"
    return type(deger).__name__


def istek_oku(s):
    uzunluk, surum, tur, etiket = struct.unpack("<IIII", tam_oku(s, 16))
    yuk = tam_oku(s, uzunluk - 16)
    sozluk = plistlib.loads(yuk)
    return {
        "istek": {
            "baslik": [uzunluk, surum, tur, etiket],
            "yuk_boyu": len(yuk),
            "anahtarlar": [[k, tur_adi(v), v] for k, v in sozluk.items()],
            # Our XML must be exactly what plistlib writes for the same dictionary.
            "plistlib_ayni": plist_yap(sozluk, "xml") == yuk,
            "xml_mi": yuk.startswith(b"<?xml"),
        }
    }


def dolgulu(n, bicim):
    sozluk = {"MessageType": "Attached", "DeviceID": 1, "Dolgu": ""}
    for _ in range(10):  # the string's own length field may grow with it: settle in a few rounds
        eksik = n - len(mesaj(plist_yap(sozluk, bicim)))
        if eksik == 0:
            return mesaj(plist_yap(sozluk, bicim))
        sozluk["Dolgu"] = "x" * max(0, len(sozluk["Dolgu"]) + eksik)
    raise ValueError("dolgu tutturulamadı")


def adim(s, a):
    if a.get("oku"):
        rapor(istek_oku(s))
    elif "plist" in a:
        yuk = plist_yap(a["plist"], a.get("bicim", "xml"))
        s.sendall(mesaj(yuk, tuple(a.get("baslik", (1, 8, 1)))) + bytes.fromhex(a.get("ardindan", "")))
    elif "dolgulu" in a:
        s.sendall(dolgulu(a["dolgulu"], a.get("bicim", "xml")))
    elif "yuk" in a:
        s.sendall(mesaj(bytes.fromhex(a["yuk"])))
    elif "baslik_uzunlugu" in a:
        s.sendall(struct.pack("<IIII", a["baslik_uzunlugu"], 1, 8, 1) + bytes.fromhex(a.get("ham", "")))
    elif "ham" in a:
        s.sendall(bytes.fromhex(a["ham"]))
    elif "kapanis_bekle" in a:
        s.settimeout(a["kapanis_bekle"] / 1000)
        try:
            kapatti = s.recv(1) == b""
        except socket.timeout:
            kapatti = False
        except ConnectionResetError:  # closed with our bytes still unread
            kapatti = True
        s.settimeout(ZAMAN_SINIRI)
        rapor({"istemci_kapatti": kapatti})
    elif a.get("yanki"):
        if s.family == socket.AF_INET:
            s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        toplam = 0
        while True:
            parca = s.recv(65536)
            if not parca:
                break
            s.sendall(parca)
            toplam += len(parca)
        rapor({"yanki": toplam})


class Hizmet:
    """The service for many connections at once."""

    def __init__(self, ayar):
        self.bicim = ayar.get("bicim", "xml")
        self.kilit = threading.Lock()
        self.dinleyenler = []
        self.borular = []
        self.cihazlar = {}
        self.elle_yanitlar = {}

    def gonder(self, s, sozluk):
        s.sendall(mesaj(plist_yap(sozluk, self.bicim)))

    def baglanti(self, s):
        try:
            istek = istek_oku(s)
        except (EOFError, OSError, plistlib.InvalidFileException, ValueError):
            s.close()
            return
        rapor(istek)
        degerler = {k: v for k, _, v in istek["istek"]["anahtarlar"]}
        tur = degerler.get("MessageType")
        if tur == "Listen":
            self.dinle(s)
        elif tur == "Connect":
            self.connect(s, degerler.get("DeviceID"), degerler.get("PortNumber", 0))
        else:
            s.close()

    def dinle(self, s):
        s.settimeout(None)
        with self.kilit:
            self.gonder(s, {"MessageType": "Result", "Number": 0})
            self.dinleyenler.append(s)
            n = len(self.dinleyenler)
        rapor({"dinleme": n})
        try:
            while s.recv(4096):
                pass
        except OSError:
            pass
        with self.kilit:
            if s in self.dinleyenler:
                self.dinleyenler.remove(s)
        s.close()
        rapor({"dinleme_bitti": True})

    def connect(self, s, cihaz, port_numarasi):
        port = ((port_numarasi & 0xFF) << 8) | (port_numarasi >> 8)
        with self.kilit:
            hedef = self.cihazlar.get(cihaz) if port == 7182 else None
            elle = self.elle_yanitlar.get(cihaz)
        if elle is not None:
            rapor({"connect": cihaz, "port": port, "yanit": "elle"})
            try:
                s.sendall(mesaj(elle))
            except OSError:
                pass
            s.close()
            return
        uc = None
        if hedef is not None:
            try:
                uc = socket.create_connection(("127.0.0.1", hedef), timeout=ZAMAN_SINIRI)
                uc.settimeout(None)
            except OSError:
                uc = None
        sonuc = 0 if uc else 3
        rapor({"connect": cihaz, "port": port, "sonuc": sonuc})
        try:
            self.gonder(s, {"MessageType": "Result", "Number": sonuc})
        except OSError:
            sonuc = 3
        if sonuc != 0:
            s.close()
            if uc:
                uc.close()
            return
        s.settimeout(None)
        with self.kilit:
            self.borular.append((s, uc))
        biten = threading.Event()

        def aktar(kaynak, hedef_soket):
            try:
                while True:
                    parca = kaynak.recv(65536)
                    if not parca:
                        break
                    hedef_soket.sendall(parca)
            except OSError:
                pass
            for x in (s, uc):
                try:
                    x.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
            biten.set()

        threading.Thread(target=aktar, args=(uc, s), daemon=True).start()
        aktar(s, uc)
        biten.wait()
        with self.kilit:
            if (s, uc) in self.borular:
                self.borular.remove((s, uc))
        s.close()
        uc.close()
        rapor({"boru_bitti": cihaz})

    def komut(self, k):
        with self.kilit:
            if "cihaz" in k:
                self.cihazlar[k["cihaz"]] = k["hedef"]
            if "cihaz_yaniti" in k:
                self.elle_yanitlar[k["cihaz_yaniti"]] = bytes.fromhex(k["yuk"])
            if "cihaz_sil" in k:
                self.cihazlar.pop(k["cihaz_sil"], None)
            if "bildir" in k or "bildir_yuk" in k:
                yuk = bytes.fromhex(k["bildir_yuk"]) if "bildir_yuk" in k else plist_yap(k["bildir"], self.bicim)
                for s in list(self.dinleyenler):
                    try:
                        s.sendall(mesaj(yuk))
                    except OSError:
                        pass
            if k.get("dinlemeyi_kes"):
                for s in self.dinleyenler:
                    try:
                        s.shutdown(socket.SHUT_RDWR)
                    except OSError:
                        pass
            if k.get("borulari_kes"):
                for ikili in self.borular:
                    for x in ikili:
                        try:
                            x.shutdown(socket.SHUT_RDWR)
                        except OSError:
                            pass

    def komutlari_oku(self):
        for satir in sys.stdin:
            if satir.strip():
                self.komut(json.loads(satir))
                rapor({"komut": True})
        # The test has gone: so has the service.
        import os
        os._exit(0)


def hizmet_calistir(dinleyici, ayar):
    h = Hizmet(ayar)
    threading.Thread(target=h.komutlari_oku, daemon=True).start()
    dinleyici.settimeout(None)
    while True:
        s, _ = dinleyici.accept()
        s.settimeout(ZAMAN_SINIRI)
        threading.Thread(target=h.baglanti, args=(s,), daemon=True).start()


def main():
    senaryo = json.loads(sys.stdin.readline())
    if senaryo.get("dinle", "tcp") == "tcp":
        dinleyici = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        dinleyici.bind(("127.0.0.1", 0))
        port = dinleyici.getsockname()[1]
    else:
        dinleyici = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        dinleyici.bind(senaryo["dinle"])
        port = 0
    dinleyici.listen(8)
    dinleyici.settimeout(ZAMAN_SINIRI)
    rapor({"hazir": port})
    if "hizmet" in senaryo:
        hizmet_calistir(dinleyici, senaryo["hizmet"])
        return
    for adimlar in senaryo["baglantilar"]:
        try:
            s, _ = dinleyici.accept()
        except socket.timeout:
            rapor({"hata": "bağlanan olmadı"})
            return
        s.settimeout(ZAMAN_SINIRI)
        try:
            for a in adimlar:
                adim(s, a)
        except (EOFError, OSError, plistlib.InvalidFileException, ValueError) as e:
            rapor({"hata": str(e)})
        finally:
            s.close()
    rapor({"bitti": True})


if __name__ == "__main__":
    main()
