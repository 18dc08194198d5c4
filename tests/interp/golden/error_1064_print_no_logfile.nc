(PRINT to the log file in a run needs an open LOGFILE)
(setup ExecLevel=1)
%
PRINT >1;"y"
M30
