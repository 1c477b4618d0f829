set pagination off
set confirm off
break StopHere
run
up-silently
print Table
print Set
