(ASKMULTI with more than ten entries)
(setup ExecLevel=1)
%
ASKMULTI "Title";"";"";"" I11
M30
