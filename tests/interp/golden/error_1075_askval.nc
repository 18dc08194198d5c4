(ASKVAL without ASKMULTI)
(setup ExecLevel=1)
%
ASKVAL "x"
M30
