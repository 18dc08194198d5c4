(A second LOGFILE while one is open)
(setup ExecLevel=1)
%
LOGFILE "%appdata%/a.log";0
LOGFILE "%appdata%/b.log";1
M30
