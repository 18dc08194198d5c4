"""A small FTP server for the program-update test: serves one folder to one account on
127.0.0.1 and prints its port. Name listings take a wildcard pattern, as the update server's do.
A file "NAME.size" beside NAME makes SIZE announce its content instead of the real size.
STALL "listing" or "download" opens that transfer and then sends nothing, as a server that
stops answering does.

Usage: update-server.py FOLDER USER PASSWORD [STALL]
"""
import fnmatch
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


class PatternListing(FTPHandler):
    stall = ""

    def ftp_NLST(self, path):
        if self.stall == "listing":
            self.respond("150 File status okay. About to open data connection.")
            return path
        folder, pattern = os.path.split(path)
        if not any(c in pattern for c in "*?["):
            return super().ftp_NLST(path)
        try:
            names = self.run_as_current_user(self.fs.listdir, folder)
        except OSError as err:
            self.respond("550 %s." % err.strerror)
            return None
        listing = sorted(n for n in names if fnmatch.fnmatchcase(n, pattern))
        self.push_dtp_data("".join(n + "\r\n" for n in listing).encode("utf8"), cmd="NLST")
        return path

    def ftp_RETR(self, file):
        if self.stall == "download":
            self.respond("150 File status okay. About to open data connection.")
            return file
        return super().ftp_RETR(file)

    def ftp_SIZE(self, path):
        announced = path + ".size"
        if os.path.isfile(announced):
            with open(announced, encoding="ascii") as f:
                self.respond("213 %s" % f.read().strip())
            return None
        return super().ftp_SIZE(path)


def main():
    folder, user, password = sys.argv[1:4]
    PatternListing.stall = sys.argv[4] if len(sys.argv) > 4 else ""
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, folder, perm="elr")
    PatternListing.authorizer = authorizer
    server = FTPServer(("127.0.0.1", 0), PatternListing)
    print(server.address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
