(setup ExecLevel=1)
(During a run the first word beyond the soft limit stops the program)
%
G54 G0 X10
G0 X450
G0 X20
M30
