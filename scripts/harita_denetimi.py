#!/usr/bin/env python3
"""Checks every C++ include against the tree map in docs/README.md.

The map's table gives each room what its code may use: rooms above it (in backticks) and
third-party libraries, then after "tests also" what its tests may use besides. A file may include
its own room, the rooms and libraries on its row, ortak's libraries (ortak's headers speak them),
and the C++, C and Linux headers. Tests, their support and benchmarks may also use what "tests also"
names, the test support of their own room and of the rooms they may use, and the test tools below.
Anything else is a finding, as is a row that names a room below it or a library unknown here.

Usage: harita_denetimi.py [ROOT]   (default: this checkout). Exit 1 on a finding.
First checks itself on a small tree (ORNEK), where every line that breaks its map is marked
"// kural disi".
"""
import os
import re
import subprocess
import sys
import tempfile

KOK = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Third-party headers by the name the map gives their library.
KUTUPHANELER = {
    "fmt": ["fmt/"],
    "nlohmann-json": ["nlohmann/"],
    "libsodium": ["sodium.h", "sodium/"],
    "Asio": ["asio.hpp", "asio/"],
    "ngtcp2": ["ngtcp2/"],
    "GnuTLS": ["gnutls/"],
    "libavcodec": ["libavcodec/", "libavutil/", "libswscale/", "va/"],
    "xcb": ["xcb/"],
    "libspng": ["spng.h"],
    "libusb": ["libusb-1.0/", "libusb.h"],
    "libplist": ["plist/"],
    "libmicrohttpd": ["microhttpd.h"],
    "brotli": ["brotli/"],
    "libcurl": ["curl/"],
    "sd-bus": ["systemd/"],
}
# Only tests, their support and benchmarks use these.
TEST_ARACLARI = {
    "GoogleTest": ["gtest/", "gmock/"],
    "Google Benchmark": ["benchmark/"],
    "cpp-httplib": ["httplib.h"],
}
# Folders of the C library, POSIX and Linux headers.
SISTEM_KLASORLERI = {"sys", "linux", "netinet", "arpa", "net", "asm", "bits"}

DAHIL = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SATIR = re.compile(r"^\|\s*(.*?)\s*\|\s*(.*?)\s*\|\s*(.*?)\s*\|\s*$")


class Oda:
    def __init__(self, ad, sira):
        self.ad = ad            # "ekran/", "app/main.cpp"
        self.sira = sira
        self.odalar = set()     # rooms it may use
        self.kutuphaneler = set()
        self.test_odalari = set()  # what its tests may use besides
        self.test_kutuphaneleri = set()
        self.hepsi = False      # "everything above"

    def icerir(self, yol):
        return yol == self.ad or (self.ad.endswith("/") and yol.startswith(self.ad))


def harita_oku(kok):
    """The rooms of docs/README.md's table, in its order."""
    odalar = []
    with open(os.path.join(kok, "docs", "README.md"), encoding="utf-8") as f:
        for satir in f:
            m = SATIR.match(satir)
            if not m or m.group(1) in ("room", "---") or set(m.group(1)) <= set("-"):
                continue
            adlar = re.findall(r"`([^`]+)`", m.group(1))
            kullanir = re.sub(r"\([^)]*\)", "", m.group(3))
            for ad in adlar:
                oda = Oda(ad, len(odalar))
                for kisim in kullanir.split(";"):
                    kisim = kisim.strip()
                    test = kisim.startswith("tests also ")
                    if test:
                        kisim = kisim[len("tests also "):]
                    for parca in kisim.split(","):
                        parca = parca.strip()
                        if not parca:
                            continue
                        if parca == "everything above":
                            oda.hepsi = True
                        elif parca.startswith("`"):
                            hedef = parca.strip("`").rstrip("/") + "/"
                            (oda.test_odalari if test else oda.odalar).add(hedef)
                        else:
                            (oda.test_kutuphaneleri if test else oda.kutuphaneler).add(parca)
                odalar.append(oda)
    return odalar


def oda_bul(odalar, yol):
    adaylar = [o for o in odalar if o.icerir(yol)]
    return max(adaylar, key=lambda o: len(o.ad)) if adaylar else None


def adlari_coz(odalar, oda, adlar):
    """The rooms above `oda` that `adlar` name (`app/` names every room inside it)."""
    return {o.ad for ad in adlar for o in odalar if o.sira < oda.sira and o.ad.startswith(ad)}


def izinler(odalar, oda, test):
    """The rooms and libraries a room's code (its tests' if `test`) may use."""
    ortak = next(o for o in odalar if o.ad == "ortak/")
    if oda.hepsi:
        yukarisi = [o for o in odalar if o.sira < oda.sira]
        kullanilan = {o.ad for o in yukarisi}
        kutuphaneler = set().union(*(o.kutuphaneler | o.test_kutuphaneleri for o in yukarisi))
    else:
        kullanilan = adlari_coz(odalar, oda, oda.odalar)
        kutuphaneler = oda.kutuphaneler | ortak.kutuphaneler
        if test:
            kullanilan |= adlari_coz(odalar, oda, oda.test_odalari)
            kutuphaneler |= oda.test_kutuphaneleri
    return kullanilan, kutuphaneler


def test_mi(yol):
    parcalar = yol.split("/")
    return (yol.endswith(("_test.cpp", "_bench.cpp")) or "test" in parcalar[:-1]
            or "bench" in parcalar[:-1])


def destek_mi(yol):
    return "test" in yol.split("/")[:-1]


def kutuphane_bul(baslik):
    for tablo, test_araci in ((KUTUPHANELER, False), (TEST_ARACLARI, True)):
        for ad, onekler in tablo.items():
            if any(baslik == o or (o.endswith("/") and baslik.startswith(o)) for o in onekler):
                return ad, test_araci
    if "/" in baslik and baslik.split("/")[0] not in SISTEM_KLASORLERI:
        return "?", False
    return None, False


def dosyalari_bul(kok):
    """The C++ files of the checkout, new ones too, without what git ignores (build folders)."""
    r = subprocess.run(["git", "-C", kok, "ls-files", "-z", "--cached", "--others", "--exclude-standard",
                        "*.cpp", "*.hpp", "*.h"], capture_output=True, check=True)
    return sorted(y for y in r.stdout.decode().split("\0") if y and os.path.exists(os.path.join(kok, y)))


def denetle(kok, dosyalar=None):
    odalar = harita_oku(kok)
    if not any(o.ad == "ortak/" for o in odalar):
        return ["docs/README.md: the map has no `ortak/` row"]
    if dosyalar is None:
        dosyalar = dosyalari_bul(kok)
    bulgular = []
    bilinen = set(KUTUPHANELER) | set(TEST_ARACLARI)
    for oda in odalar:
        if not any(oda.icerir(y) for y in dosyalar):
            continue  # no C++ here (the pages, the scripts)
        for k in sorted((oda.kutuphaneler | oda.test_kutuphaneleri) - bilinen):
            bulgular.append(f"docs/README.md: the row of {oda.ad} names `{k}`, a library this check does not know")
        for ad in sorted(oda.odalar | oda.test_odalari):
            if not adlari_coz(odalar, oda, {ad}):
                bulgular.append(f"docs/README.md: the row of {oda.ad} names `{ad}`, which is not a room above it")
    for yol in dosyalar:
        oda = oda_bul(odalar, yol)
        if oda is None:
            bulgular.append(f"{yol}: in no room of the map")
            continue
        test = test_mi(yol) or oda.hepsi
        kullanilan, kutuphaneler = izinler(odalar, oda, test)
        with open(os.path.join(kok, yol), encoding="utf-8") as f:
            for no, satir in enumerate(f, 1):
                m = DAHIL.match(satir)
                if not m:
                    continue
                baslik = m.group(2)
                neden = None
                hedef = oda_bul(odalar, baslik) if m.group(1) == '"' else None
                if m.group(1) == '"' and hedef is None:
                    if not os.path.exists(os.path.join(kok, baslik)):
                        continue  # made by the build (in the build folder)
                    neden = "a file in no room of the map"
                elif hedef is not None:
                    if hedef is not oda and hedef.ad not in kullanilan:
                        neden = f"{'tests of ' if test else ''}room {oda.ad} may not use {hedef.ad}"
                    elif destek_mi(baslik) and not test:
                        neden = f"{yol} is not a test and may not use test support"
                else:
                    kutuphane, test_araci = kutuphane_bul(baslik)
                    if kutuphane == "?":
                        neden = "a library this check does not know"
                    elif kutuphane is None:
                        pass
                    elif test_araci:
                        if not test:
                            neden = f"{kutuphane} is for tests and benchmarks only"
                    elif kutuphane not in kutuphaneler:
                        neden = f"{'tests of ' if test else ''}room {oda.ad} may not use {kutuphane}"
                if neden:
                    izin = ", ".join(sorted(kullanilan) + sorted(kutuphaneler))
                    kapa = ">" if m.group(1) == "<" else '"'
                    bulgular.append(f"{yol}:{no}: #include {m.group(1)}{baslik}{kapa}: {neden}"
                                    f" (it may use {izin or 'nothing else'})")
    return bulgular


# The self-check's tree: a map of three rooms and a file of each kind.
ORNEK = {
    "docs/README.md": """| room | what it holds | may use |
|---|---|---|
| `ortak/` | helpers | fmt |
| `alt/` | a room | `ortak`; xcb; tests also libspng |
| `yan/` | beside | `ortak` |
| `ust/` | the room below | `alt`, `ortak`; libusb; tests also `yan` |
| `hepsi/` | all | everything above |
""",
    "ortak/a.hpp": "#include <vector>\n#include <fmt/format.h>\n#include <xcb/xcb.h>  // kural disi\n",
    "ortak/test/t.hpp": "#include <gtest/gtest.h>\n#include \"ortak/a.hpp\"\n",
    "alt/b.cpp": ("#include \"alt/b.hpp\"\n#include <fmt/format.h>\n#include <xcb/randr.h>\n#include <sys/socket.h>\n"
                  "#include \"ust/c.hpp\"  // kural disi\n#include \"alt/test/d.hpp\"  // kural disi\n"
                  "#include <spng.h>  // kural disi\n#include <gtest/gtest.h>  // kural disi\n"
                  "#include <yeni/kutuphane.h>  // kural disi\n#include \"uretilen.hpp\"\n"),
    "alt/b.hpp": "",
    "alt/test/d.hpp": "#include <gtest/gtest.h>\n#include <spng.h>\n#include \"ortak/test/t.hpp\"\n",
    "ust/c.hpp": "#include \"alt/b.hpp\"\n#include <libusb-1.0/libusb.h>\n#include <spng.h>  // kural disi\n",
    "ust/c_test.cpp": ("#include \"alt/test/d.hpp\"\n#include \"yan/e.hpp\"\n#include <spng.h>  // kural disi\n"
                       "#include \"hepsi/f.hpp\"  // kural disi\n"),
    "ust/bench/c_bench.cpp": "#include <benchmark/benchmark.h>\n#include \"alt/test/d.hpp\"\n",
    "yan/e.hpp": "#include \"ortak/a.hpp\"\n#include \"alt/b.hpp\"  // kural disi\n",
    "hepsi/f.hpp": "#include \"yan/e.hpp\"\n#include <spng.h>\n#include <libusb.h>\n#include \"ust/test/g.hpp\"\n",
    "ust/test/g.hpp": "",
}


def kendini_denetle():
    with tempfile.TemporaryDirectory() as kok:
        beklenen = set()
        for yol, icerik in ORNEK.items():
            os.makedirs(os.path.join(kok, os.path.dirname(yol)), exist_ok=True)
            with open(os.path.join(kok, yol), "w", encoding="utf-8") as f:
                f.write(icerik)
            beklenen |= {f"{yol}:{no}" for no, satir in enumerate(icerik.splitlines(), 1) if "kural disi" in satir}
        bulgular = denetle(kok, sorted(y for y in ORNEK if y.endswith((".cpp", ".hpp"))))
        bulunan = {":".join(b.split(":")[:2]) for b in bulgular}
        if bulunan != beklenen:
            for b in sorted(bulunan - beklenen):
                print(f"self-check: found, not marked: {b}")
            for b in sorted(beklenen - bulunan):
                print(f"self-check: marked, not found: {b}")
            return False
    return True


def main():
    if not kendini_denetle():
        return 2
    kok = sys.argv[1] if len(sys.argv) > 1 else KOK
    bulgular = denetle(kok)
    for b in bulgular:
        print(b)
    if bulgular:
        print(f"{len(bulgular)} include(s) break the map in docs/README.md", file=sys.stderr)
        return 1
    print("every include keeps the map in docs/README.md")
    return 0


if __name__ == "__main__":
    sys.exit(main())
