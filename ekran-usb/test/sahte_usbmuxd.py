#!/usr/bin/env python3
"""A stand-in for Apple's mobile-device service (usbmuxd) in the tests.

It speaks the usbmux protocol through Python's own plistlib, so our plist code is checked against
an independent reader and writer. Its one argument is a JSON scenario:

  {"dinle": "tcp" | "<path of a local socket>",
   "baglantilar": [[step, ...], ...]}     # one list of steps per accepted connection, in order

Steps:
  {"oku": true}                         read one request and report it
  {"plist": <object or array>, "bicim": "xml" | "ikili", "baslik": [surum, tur, etiket],
   "ardindan": "<hex>"}                 send one message (extra raw bytes in the same send)
  {"dolgulu": N, "bicim": ...}          send a dictionary message of exactly N bytes, header included
  {"baslik_uzunlugu": N, "ham": "<hex>"} send a header announcing N bytes, then the raw bytes
  {"ham": "<hex>"}                      send raw bytes
  {"kapanis_bekle": ms}                 report whether the client closes within ms without sending
  {"yanki": true}                       echo every byte until the client closes; report the count
Once its steps are done a connection is closed. Every report is one JSON line on stdout; the first
is {"hazir": port-or-0}.
"""
import json
import plistlib
import socket
import struct
import sys

ZAMAN_SINIRI = 10.0


def rapor(nesne):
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


def main():
    senaryo = json.loads(sys.argv[1])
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
