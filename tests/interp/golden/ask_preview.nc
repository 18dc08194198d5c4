(The preview asks nothing)
%
ASKBOOL "Go on?"
ASKMULTI "Title";"";"";"" I3
M0
G0 X1
M30
