import java.io.File;
import java.net.MalformedURLException;
import java.net.URL;
import java.net.URLClassLoader;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Set;

/**
 * Hidden CLASSES MAIN ARGS...: runs the scenario class MAIN with ARGS where the classes of the
 * comma-separated list CLASSES (dotted names) cannot be found: the client classes, the
 * scenarios and so the client library's natives are loaded by a class loader of their own that
 * refuses those names, and the natives look their classes up through it.
 */
public class Hidden {
    static class Refusing extends URLClassLoader {
        final Set<String> refused;

        Refusing(URL[] path, Set<String> refused) {
            super(path, ClassLoader.getPlatformClassLoader());
            this.refused = refused;
        }

        @Override
        protected Class<?> loadClass(String name, boolean resolve) throws ClassNotFoundException {
            if (refused.contains(name))
                throw new ClassNotFoundException(name);
            return super.loadClass(name, resolve);
        }
    }

    public static void main(String[] args) throws Exception {
        List<URL> path = new ArrayList<>();
        for (String entry : System.getProperty("java.class.path").split(File.pathSeparator)) {
            try {
                path.add(new File(entry).toURI().toURL());
            } catch (MalformedURLException e) {
                throw new IllegalArgumentException(entry, e);
            }
        }
        Set<String> refused = Set.of(args[0].split(","));
        ClassLoader loader = new Refusing(path.toArray(new URL[0]), refused);
        Class<?> main = loader.loadClass(args[1]);
        main.getMethod("main", String[].class).invoke(null,
                (Object) Arrays.copyOfRange(args, 2, args.length));
    }
}
