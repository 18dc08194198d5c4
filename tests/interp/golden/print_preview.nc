(The preview prints nothing and opens no log file, and a PRINT to a log file that is not open is no error there)
%
LOGFILE "%appdata%/preview.log";0
PRINT "x"
PRINT >1;"y"
M30
