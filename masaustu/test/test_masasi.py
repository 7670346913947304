#!/usr/bin/python3
"""The desktop side of the tray's tests, written with Python's D-Bus bindings (Debian's
python3-dbus and python3-gi), not with the program's own D-Bus code: a StatusNotifierWatcher that
items register with, a host that reads the registered item and its menu and clicks them, and the
desktop's notification service.

    test_masasi.py BUS_ADDRESS

Commands come as one JSON object a line on standard input and are answered with {"cevap": ...} or
{"hata": NAME, "mesaj": TEXT}; reports come in between: {"olay": "hazir"} once the watcher's and the
notification service's names are ours, {"olay": "kayit", ...} per registration, {"olay": "sinyal",
...} per signal of the item or its menu, {"olay": "gitti", ...} when the registered item leaves the
bus, {"olay": "bildirim", ...} per notification. Closing standard input ends it.
"""
import json
import os
import sys
import time

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

IZLEYICI = 'org.kde.StatusNotifierWatcher'
OGE = 'org.kde.StatusNotifierItem'
MENU = 'com.canonical.dbusmenu'
OZELLIKLER = 'org.freedesktop.DBus.Properties'
BILDIRIM = 'org.freedesktop.Notifications'


def yaz(nesne):
    sys.stdout.write(json.dumps(nesne, ensure_ascii=False) + '\n')
    sys.stdout.flush()


def sade(d):
    """A D-Bus value as JSON: byte arrays as hexadecimal text."""
    if isinstance(d, (dbus.ByteArray, bytes)):
        return bytes(d).hex()
    if isinstance(d, dbus.Array) and d.signature == 'y':
        return bytes(int(b) for b in d).hex()
    if isinstance(d, dbus.Boolean):
        return bool(d)
    if isinstance(d, (dbus.Byte, dbus.Int16, dbus.UInt16, dbus.Int32, dbus.UInt32, dbus.Int64, dbus.UInt64)):
        return int(d)
    if isinstance(d, (dbus.String, dbus.ObjectPath, dbus.Signature)):
        return str(d)
    if isinstance(d, dict):
        return {str(k): sade(v) for k, v in d.items()}
    if isinstance(d, (list, tuple)):
        return [sade(x) for x in d]
    return d


class Masa(dbus.service.Object):
    def __init__(self, yol):
        super().__init__(yol, '/StatusNotifierWatcher')
        self.yol = yol
        self.oge = None  # (bus name, object path) of the last registered item
        yol.add_signal_receiver(self.sinyal, sender_keyword='gonderen', member_keyword='uye',
                                interface_keyword='arayuz', path_keyword='nesne', byte_arrays=True)
        yol.add_signal_receiver(self.sahip_degisti, 'NameOwnerChanged', 'org.freedesktop.DBus',
                                'org.freedesktop.DBus', '/org/freedesktop/DBus')

    @dbus.service.method(IZLEYICI, in_signature='s', out_signature='', sender_keyword='gonderen')
    def RegisterStatusNotifierItem(self, servis, gonderen=None):
        if servis.startswith('/'):
            ad, nesne = gonderen, servis
        else:
            ad, nesne = servis, '/StatusNotifierItem'
        self.oge = (str(ad), str(nesne))
        sahip = str(self.yol.get_name_owner(ad)) if not ad.startswith(':') else str(ad)
        yaz({'olay': 'kayit', 'servis': str(servis), 'gonderen': str(gonderen), 'sahip': sahip})
        self.StatusNotifierItemRegistered(ad + nesne)

    @dbus.service.method(IZLEYICI, in_signature='s', out_signature='')
    def RegisterStatusNotifierHost(self, servis):
        pass

    @dbus.service.signal(IZLEYICI, signature='s')
    def StatusNotifierItemRegistered(self, servis):
        pass

    def sinyal(self, *args, gonderen=None, uye=None, arayuz=None, nesne=None):
        if arayuz in (OGE, MENU):
            yaz({'olay': 'sinyal', 'uye': str(uye), 'nesne': str(nesne), 'args': sade(args)})

    def sahip_degisti(self, ad, eski, yeni):
        if self.oge and ad == self.oge[0] and not yeni:
            yaz({'olay': 'gitti', 'servis': str(ad)})

    def nesne(self, yol=None):
        if not self.oge:
            raise RuntimeError('kayıtlı öğe yok')
        return self.yol.get_object(self.oge[0], yol or self.oge[1], introspect=False)

    def menu(self):
        yol = self.nesne().Get(OGE, 'Menu', dbus_interface=OZELLIKLER)
        return self.nesne(str(yol))

    def calistir(self, k):
        n = k['komut']
        if n == 'ozellikler':
            return self.nesne().GetAll(OGE, dbus_interface=OZELLIKLER, byte_arrays=True)
        if n in ('etkinlestir', 'baglam', 'ikincil'):
            yontem = {'etkinlestir': 'Activate', 'baglam': 'ContextMenu', 'ikincil': 'SecondaryActivate'}[n]
            return self.nesne().get_dbus_method(yontem, OGE)(k['x'], k['y'], signature='ii')
        if n == 'kaydir':
            return self.nesne().Scroll(k['adim'], k['yon'], signature='is', dbus_interface=OGE)
        if n == 'menu':
            surum, duzen = self.menu().GetLayout(k.get('ust', 0), k.get('derinlik', -1), k.get('adlar', []),
                                                  signature='iias', dbus_interface=MENU)
            return {'surum': surum, 'duzen': duzen}
        if n == 'menu_ozellikleri':
            return self.menu().GetAll(MENU, dbus_interface=OZELLIKLER)
        if n == 'grup':
            return self.menu().GetGroupProperties(k['idler'], k.get('adlar', []), signature='aias',
                                                  dbus_interface=MENU)
        if n == 'ozellik':
            return self.menu().GetProperty(k['id'], k['ad'], signature='is', dbus_interface=MENU)
        if n == 'olay':
            return self.menu().Event(k['id'], k.get('ad', 'clicked'), dbus.Int32(0), dbus.UInt32(int(time.time())),
                                     signature='isvu', dbus_interface=MENU)
        if n == 'olay_grubu':
            olaylar = [(i, 'clicked', dbus.Int32(0), dbus.UInt32(0)) for i in k['idler']]
            return self.menu().EventGroup(olaylar, signature='a(isvu)', dbus_interface=MENU)
        if n == 'gosterilecek':
            return self.menu().AboutToShowGroup(k['idler'], signature='ai', dbus_interface=MENU)
        raise RuntimeError('bilinmeyen komut: ' + n)


class Bildirimler(dbus.service.Object):
    """org.freedesktop.Notifications: each notification is reported, and numbered."""

    def __init__(self, yol):
        super().__init__(yol, '/org/freedesktop/Notifications')
        self.sayac = 0

    @dbus.service.method(BILDIRIM, in_signature='susssasa{sv}i', out_signature='u')
    def Notify(self, uygulama, yerine, simge, baslik, metin, eylemler, ipuclari, sure):
        self.sayac += 1
        yaz({'olay': 'bildirim', 'uygulama': str(uygulama), 'simge': str(simge), 'baslik': str(baslik),
             'metin': str(metin), 'eylemler': sade(eylemler), 'ipuclari': sade(ipuclari), 'sure': int(sure)})
        return self.sayac

    @dbus.service.method(BILDIRIM, in_signature='', out_signature='as')
    def GetCapabilities(self):
        return ['body', 'body-markup']

    @dbus.service.method(BILDIRIM, in_signature='', out_signature='ssss')
    def GetServerInformation(self):
        return ('test_masasi', 'ravez', '1', '1.2')


def main():
    DBusGMainLoop(set_as_default=True)
    yol = dbus.bus.BusConnection(sys.argv[1])
    masa = Masa(yol)
    ad = dbus.service.BusName(IZLEYICI, yol, do_not_queue=True)
    bildirimler = Bildirimler(yol)
    bildirim_adi = dbus.service.BusName(BILDIRIM, yol, do_not_queue=True)
    dongu = GLib.MainLoop()
    tampon = b''

    def girdi(fd, kosul):
        nonlocal tampon
        parca = os.read(fd, 65536)
        if not parca:
            dongu.quit()
            return False
        tampon += parca
        while b'\n' in tampon:
            satir, tampon = tampon.split(b'\n', 1)
            try:
                yaz({'cevap': sade(masa.calistir(json.loads(satir)))})
            except dbus.DBusException as e:
                yaz({'hata': e.get_dbus_name(), 'mesaj': e.get_dbus_message()})
            except Exception as e:  # a test's mistake, said back to it
                yaz({'hata': type(e).__name__, 'mesaj': str(e)})
        return True

    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, girdi)
    yaz({'olay': 'hazir', 'ad': str(ad.get_name())})
    dongu.run()


if __name__ == '__main__':
    main()
