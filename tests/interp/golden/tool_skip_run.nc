(A run skips the lines of a deselected tool up to the next tool change)
(setup ExecLevel=1 ToolChangeMode=2)
(tool 1 1 0 6 50 0 0 0 0 0)
(tool 2 1 0 6 50 0 0 0 0 0 skip)
%
M6 T2
G0 X5
M6 T1
G0 X6
M30
