<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es">
<context>
    <name>FenloTab</name>
    <message>
        <source>Music</source>
        <translation>Música</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Archivos</translation>
    </message>
    <message>
        <source>Calendar</source>
        <translation>Calendario</translation>
    </message>
    <message>
        <source>Notes and timer</source>
        <translation>Notas y temporizador</translation>
    </message>
    <message>
        <source>Clipboard</source>
        <translation>Portapapeles</translation>
    </message>
    <message>
        <source>Resource monitor</source>
        <translation>Monitor de recursos</translation>
    </message>
</context>
<context>
    <name>StatusItem</name>
    <message>
        <source>Settings…</source>
        <translation>Ajustes…</translation>
    </message>
    <message>
        <source>Quit Fenlo</source>
        <translation>Salir de Fenlo</translation>
    </message>
</context>
<context>
    <name>MusicService</name>
    <message>
        <source>Music</source>
        <translation>Música</translation>
    </message>
</context>
<context>
    <name>MusicView</name>
    <message>
        <source>Nothing is playing.
Play music or a video in any app.</source>
        <translation>No hay nada sonando.
Reproduce música o un video en cualquier app.</translation>
    </message>
    <message>
        <source>Nothing is playing.
Open Spotify or Music and play a song.</source>
        <translation>No hay nada sonando.
Abre Spotify o Música y reproduce una canción.</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Anterior</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pausar</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Reproducir</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Siguiente</translation>
    </message>
</context>
</TS>
