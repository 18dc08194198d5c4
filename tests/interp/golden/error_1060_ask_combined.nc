(An ASK line takes I, J and P only)
(setup ExecLevel=1)
%
ASKINT "x" G0
M30
