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
    <name>FilesView</name>
    <message>
        <source>%1 in the tray</source>
        <translation>%1 en la bandeja</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Abrir</translation>
    </message>
    <message>
        <source>Show in Folder</source>
        <translation>Mostrar en la carpeta</translation>
    </message>
    <message>
        <source>Remove from tray</source>
        <translation>Quitar de la bandeja</translation>
    </message>
    <message>
        <source>Drag files onto the notch to keep them handy.</source>
        <translation>Arrastra archivos al notch para tenerlos a la mano.</translation>
    </message>
    <message>
        <source>Send to device</source>
        <translation>Enviar al dispositivo</translation>
    </message>
    <message>
        <source>Empty tray</source>
        <translation>Vaciar bandeja</translation>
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
<context>
    <name>ClipboardView</name>
    <message numerus="yes">
        <source>Last %n copied texts</source>
        <translation>
            <numerusform>Último texto copiado</numerusform>
            <numerusform>Últimos %n textos copiados</numerusform>
        </translation>
    </message>
    <message>
        <source>Clear history</source>
        <translation>Borrar historial</translation>
    </message>
    <message>
        <source>Copy again</source>
        <translation>Copiar de nuevo</translation>
    </message>
    <message>
        <source>What you copy will show up here.
Click a text to copy it again.</source>
        <translation>Lo que copies aparecerá aquí.
Haz clic en un texto para volver a copiarlo.</translation>
    </message>
</context>
<context>
    <name>MonitorView</name>
    <message>
        <source>%1 of %2 GB</source>
        <translation>%1 de %2 GB</translation>
    </message>
    <message>
        <source>Memory</source>
        <translation>Memoria</translation>
    </message>
    <message>
        <source>Top processes</source>
        <translation>Procesos que más consumen</translation>
    </message>
    <message>
        <source>Sort by %1</source>
        <translation>Ordenar por %1</translation>
    </message>
    <message>
        <source>Quit %1</source>
        <translation>Cerrar %1</translation>
    </message>
    <message>
        <source>Couldn&apos;t read the process list.</source>
        <translation>No se pudo leer la lista de procesos.</translation>
    </message>
    <message>
        <source>Measuring…</source>
        <translation>Midiendo…</translation>
    </message>
</context>
<context>
    <name>CalendarService</name>
    <message>
        <source>Untitled</source>
        <translation>Sin título</translation>
    </message>
</context>
<context>
    <name>CalendarView</name>
    <message>
        <source>Today, all day</source>
        <translation>Hoy, todo el día</translation>
    </message>
    <message>
        <source>Tomorrow, all day</source>
        <translation>Mañana, todo el día</translation>
    </message>
    <message>
        <source>Today, %1</source>
        <translation>Hoy, %1</translation>
    </message>
    <message>
        <source>Tomorrow, %1</source>
        <translation>Mañana, %1</translation>
    </message>
    <message>
        <source>Fenlo can&apos;t read any calendar.
Add an account in Online Accounts, or put .ics files in %1.</source>
        <translation>Fenlo no puede leer ningún calendario.
Añade una cuenta en Cuentas en línea o pon archivos .ics en %1.</translation>
    </message>
    <message>
        <source>No events today or tomorrow.</source>
        <translation>No tienes eventos para hoy ni mañana.</translation>
    </message>
    <message>
        <source>Join</source>
        <translation>Unirse</translation>
    </message>
</context>
<context>
    <name>NotesViewModel</name>
    <message>
        <source>Write a quick note</source>
        <translation>Escribe una nota rápida</translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation>%1 min</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pausar</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Iniciar</translation>
    </message>
    <message>
        <source>Part %1 of %2</source>
        <translation>Parte %1 de %2</translation>
    </message>
    <message>
        <source>Only part of the text fitted: a note holds at most %1 characters.</source>
        <translation>Solo ha cabido parte del texto: una nota admite como máximo %1 caracteres.</translation>
    </message>
    <message>
        <source>This note was longer than %1 characters. Its beginning is here; the whole note is kept in %2.</source>
        <translation>Esta nota tenía más de %1 caracteres. Aquí está su comienzo; la nota completa se guarda en %2.</translation>
    </message>
    <message>
        <source>This note is longer than %1 characters and could not be copied, so only its beginning is shown and it cannot be edited here.</source>
        <translation>Esta nota tiene más de %1 caracteres y no se ha podido copiar, así que solo se muestra su comienzo y no se puede editar aquí.</translation>
    </message>
</context>
<context>
    <name>CompactView</name>
    <message>
        <source>Disconnected</source>
        <translation>Desconectado</translation>
    </message>
</context>
<context>
    <name>ExpandedView</name>
    <message>
        <source>a program</source>
        <translation>un programa</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Microphone</source>
        <translation>Micrófono</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>Cámara</translation>
    </message>
</context>
<context>
    <name>SettingsView</name>
    <message>
        <source>Panel tabs</source>
        <translation>Pestañas del panel</translation>
    </message>
    <message>
        <source>Move the top bar's clock aside from the notch</source>
        <translation>Apartar del notch el reloj de la barra superior</translation>
    </message>
    <message>
        <source>Hide over full-screen windows</source>
        <translation>Ocultar sobre las ventanas a pantalla completa</translation>
    </message>
    <message>
        <source>Not available on this desktop.</source>
        <translation>No disponible en este escritorio.</translation>
    </message>
    <message>
        <source>Notch</source>
        <translation>Notch</translation>
    </message>
    <message>
        <source>Open on hover</source>
        <translation>Abrir al pasar el cursor</translation>
    </message>
    <message>
        <source>Instantly</source>
        <translation>Al instante</translation>
    </message>
    <message>
        <source>After 0.2 seconds</source>
        <translation>Tras 0.2 segundos</translation>
    </message>
    <message>
        <source>After 0.5 seconds</source>
        <translation>Tras 0.5 segundos</translation>
    </message>
    <message>
        <source>Trackpad haptic feedback on open</source>
        <translation>Vibración del trackpad al abrir</translation>
    </message>
    <message>
        <source>Indicators while the panel is closed</source>
        <translation>Indicadores con el panel cerrado</translation>
    </message>
    <message>
        <source>Audio playing</source>
        <translation>Audio en reproducción</translation>
    </message>
    <message>
        <source>Animate the audio wave (uses a bit more CPU)</source>
        <translation>Animar la onda de audio (usa algo más de CPU)</translation>
    </message>
    <message>
        <source>Charger connected</source>
        <translation>Cargador conectado</translation>
    </message>
    <message>
        <source>Volume changes</source>
        <translation>Cambios de volumen</translation>
    </message>
    <message>
        <source>Brightness changes</source>
        <translation>Cambios de brillo</translation>
    </message>
    <message>
        <source>Microphone or camera in use</source>
        <translation>Micrófono o cámara en uso</translation>
    </message>
    <message>
        <source>Bluetooth devices</source>
        <translation>Dispositivos Bluetooth</translation>
    </message>
    <message>
        <source>General</source>
        <translation>General</translation>
    </message>
    <message>
        <source>Open Fenlo at login</source>
        <translation>Abrir Fenlo al iniciar sesión</translation>
    </message>
</context>
<context>
    <name>SettingsWindowController</name>
    <message>
        <source>Fenlo Settings</source>
        <translation>Ajustes de Fenlo</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Show this help and exit.</source>
        <translation>Muestra esta ayuda y termina.</translation>
    </message>
    <message>
        <source>Show the version and exit.</source>
        <translation>Muestra la versión y termina.</translation>
    </message>
    <message>
        <source>Quit the Fenlo running in this session and take its place.</source>
        <translation>Cierra el Fenlo que se ejecuta en esta sesión y ocupa su lugar.</translation>
    </message>
    <message>
        <source>Open the settings window, in the Fenlo already running if there is one.</source>
        <translation>Abre la ventana de ajustes, en el Fenlo que ya se ejecuta si lo hay.</translation>
    </message>
    <message>
        <source>Unknown option: %1</source>
        <translation>Opción desconocida: %1</translation>
    </message>
    <message>
        <source>Unexpected argument: %1</source>
        <translation>Argumento inesperado: %1</translation>
    </message>
    <message>
        <source>Usage: fenlo [options]</source>
        <translation>Uso: fenlo [opciones]</translation>
    </message>
    <message>
        <source>Fenlo keeps a black, notch-shaped panel on the top edge of the screen. Collapsed,
it shows what is playing and when the volume, the brightness or the charger
changes. When the pointer rests on it, it opens into a panel with music, files,
calendar, notes, clipboard and monitor tabs. Its tray item offers Settings and
Quit.</source>
        <translation>Fenlo mantiene un panel negro con forma de muesca en el borde superior de la
pantalla. Plegado, muestra lo que suena y cuándo cambian el volumen, el brillo o
el cargador. Cuando el puntero se detiene sobre él, se abre en un panel con las
pestañas de música, archivos, calendario, notas, portapapeles y monitor. Su icono
de la bandeja ofrece Ajustes y Salir.</translation>
    </message>
    <message>
        <source>One Fenlo runs in a desktop session. Starting another one only passes its
request on to the running one (--settings opens its settings window) and ends.</source>
        <translation>En cada sesión de escritorio se ejecuta un solo Fenlo. Iniciar otro solo pasa
su petición al que ya se ejecuta (--settings abre su ventana de ajustes) y termina.</translation>
    </message>
    <message>
        <source>Options:</source>
        <translation>Opciones:</translation>
    </message>
    <message>
        <source>Try “fenlo --help” for the options.</source>
        <translation>Pruebe «fenlo --help» para ver las opciones.</translation>
    </message>
</context>
<context>
    <name>SettingsFile</name>
    <message>
        <source>fenlo: the settings file %1 is larger than %2 MiB and is not read; Fenlo starts with its default settings.</source>
        <translation>fenlo: el archivo de ajustes %1 ocupa más de %2 MiB y no se lee; Fenlo empieza con los ajustes predeterminados.</translation>
    </message>
    <message>
        <source>fenlo: the settings file %1 is larger than %2 MiB; it is kept as %3 and Fenlo starts with its default settings.</source>
        <translation>fenlo: el archivo de ajustes %1 ocupa más de %2 MiB; se guarda como %3 y Fenlo empieza con los ajustes predeterminados.</translation>
    </message>
    <message>
        <source>fenlo: the settings would take more than %1 MiB, or a list of more than %2 items, and are not saved; the file keeps what was saved last.</source>
        <translation>fenlo: los ajustes ocuparían más de %1 MiB, o una lista de más de %2 elementos, y no se guardan; el archivo conserva lo último que se guardó.</translation>
    </message>
</context>
<context>
    <name>ExtensionHint</name>
    <message>
        <source>Fenlo needs its GNOME Shell extension</source>
        <translation>Fenlo necesita su extensión de GNOME Shell</translation>
    </message>
    <message>
        <source>Without it the panel cannot tell where the pointer is over other windows, so it closes only after a pause. Turn it on with “gnome-extensions enable %1”, then log out and back in.</source>
        <translation>Sin ella, el panel no sabe dónde está el puntero sobre otras ventanas y solo se cierra tras una pausa. Actívela con «gnome-extensions enable %1» y después cierre la sesión y vuelva a entrar.</translation>
    </message>
</context>
</TS>
