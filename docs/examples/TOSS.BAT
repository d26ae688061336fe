@echo off
rem Example tosser hook for Windows: toss the inbound mail, then thread the
rem areas that received messages. Adjust the paths; see docs\running.md.
cd /d D:\FIDO

rem Toss here. The tosser must write the tags of the areas it tossed into
rem to D:\FIDO\ECHOTOSS.LOG, one per line.

if not exist D:\FIDO\ECHOTOSS.LOG goto end
D:\FIDO\SKEINDO\skeindo.exe -q -c D:\FIDO\HALVERN.CFG -k D:\FIDO\ECHOTOSS.LOG
if errorlevel 5 goto end
if errorlevel 4 goto incomplete
if errorlevel 3 goto noconfig
if errorlevel 2 goto nomemory
goto end

:incomplete
echo Some areas could not be linked: see the log. The list is kept.
goto end
:noconfig
echo Skeindo cannot open D:\FIDO\HALVERN.CFG
goto end
:nomemory
echo Skeindo ran out of memory
:end
