(LOGFILE with other words)
%
LOGFILE "%appdata%/a.log" G0
M30
