dim i as integer, s = 0
sub Add(byref x, y as decimal)
  x = x + y
end sub
for i = 1 to 10 step 2
  Add(s, i) : s += 1
next
if s > 5 then s = s & "!"
if s = 0 then
  s = 1
elseif s < 0 then
  s = -s
else
  s = 0
end if
select case s
case 1, 2:
  s = s mod 2
case else : s = 0
end select
