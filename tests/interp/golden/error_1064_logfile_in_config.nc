(A LOGFILE in the configuration folder is refused: a program never overwrites the machine's files)
(setup ExecLevel=1)
%
LOGFILE "%appdata%/../config/ToolTable.txt";0
M30
