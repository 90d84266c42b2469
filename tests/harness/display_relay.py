"""A display of its own in front of a real X server, to break a program's connection in ways a
server that only dies cannot.

Every byte and every file descriptor (MIT-SHM and DRI3 pass them) goes through unchanged, both
ways, until stop_reading(): from then on the relay reads nothing more of what its programs send,
and their next write fails, while what the server sends still arrives. That is a connection half
closed, and the moment of a server's death between a client's check and its write, made lasting.

    with Session() as s, DisplayRelay(s.display) as relay:
        app = s.launch([...], env={"DISPLAY": relay.display})
        relay.stop_reading()
"""

import array
import os
import socket
import threading
from typing import List, Optional, Tuple

from harness.frames import HarnessError
from harness.x11 import Scoped

SOCKETS = "/tmp/.X11-unix"
MAX_FDS = 16


class DisplayRelay(Scoped):
    def __init__(self, display: str):
        self.target = f"{SOCKETS}/X{display.lstrip(':').split('.')[0]}"
        self.display: Optional[str] = None
        self._lock: Optional[str] = None
        self._path: Optional[str] = None
        self._listener: Optional[socket.socket] = None
        self._pairs: List[Tuple[socket.socket, socket.socket]] = []  # each program's, and the server's

    def start(self) -> None:
        # A display number claimed as X servers claim theirs, by its lock file, so that an Xvfb
        # started meanwhile (-displayfd) passes over it.
        for number in range(600, 1000):
            lock = f"/tmp/.X{number}-lock"
            try:
                fd = os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
            except FileExistsError:
                continue
            os.write(fd, b"%10d\n" % os.getpid())
            os.close(fd)
            self._lock, self._path, self.display = lock, f"{SOCKETS}/X{number}", f":{number}"
            break
        else:
            raise HarnessError("no free display number for the relay")
        if os.path.exists(self._path):
            os.unlink(self._path)  # left by a server that died; the lock is ours now
        self._listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._listener.bind(self._path)
        self._listener.listen(8)
        threading.Thread(target=self._accept, args=(self._listener,), daemon=True).start()

    def stop_reading(self) -> None:
        """Reads nothing more from the programs: their writes fail from now on."""
        for client, _ in list(self._pairs):
            client.shutdown(socket.SHUT_RD)

    def close(self) -> None:
        if self._listener is not None:
            self._listener.close()
            self._listener = None
        for pair in self._pairs:
            for end in pair:
                try:
                    end.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                end.close()
        self._pairs.clear()
        for path in (self._path, self._lock):
            if path:
                try:
                    os.unlink(path)
                except FileNotFoundError:
                    pass
        self._path = self._lock = None

    def _accept(self, listener: socket.socket) -> None:
        while True:
            try:
                client, _ = listener.accept()
            except OSError:  # closed
                return
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                server.connect(self.target)
            except OSError:
                client.close()
                server.close()
                continue
            self._pairs.append((client, server))
            for source, sink in ((client, server), (server, client)):
                threading.Thread(target=_pump, args=(source, sink), daemon=True).start()


def _pump(source: socket.socket, sink: socket.socket) -> None:
    try:
        while True:
            data, ancillary, _, _ = source.recvmsg(65536, socket.CMSG_SPACE(MAX_FDS * 4))
            if not data:
                break
            fds = array.array("i")
            for level, kind, payload in ancillary:
                if level == socket.SOL_SOCKET and kind == socket.SCM_RIGHTS:
                    fds.frombytes(payload[:len(payload) - len(payload) % fds.itemsize])
            if fds:
                try:
                    sent = sink.sendmsg([data], [(socket.SOL_SOCKET, socket.SCM_RIGHTS, fds)])
                finally:
                    for fd in fds:
                        os.close(fd)
                data = data[sent:]
            if data:
                sink.sendall(data)
    except OSError:
        pass
